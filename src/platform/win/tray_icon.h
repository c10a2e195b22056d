#pragma once
// The notification-area icon with its menu, the character's quick menu at the pointer, and
// notifications as the icon's balloons (Shell_NotifyIconW).
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/platform.h"

namespace zuzu::win {

// The icon's image as Windows takes it: 32-bit with alpha, from RGBA pixels. Null for an empty
// image. The caller destroys it.
[[nodiscard]] HICON make_icon(const Image& picture);

// `text` cut to fit a fixed field of `units` UTF-16 units, its terminator included, never
// between the halves of a surrogate pair.
[[nodiscard]] std::wstring fit_field(const std::string& text, std::size_t units);

class TrayIcon final : public Notifier, public Menus {
 public:
  // Made on the UI thread, whose message loop then serves the icon's window. `tip`: the text
  // shown on hovering the icon.
  explicit TrayIcon(const std::string& tip);
  ~TrayIcon() override;
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // A menu item was chosen (UI thread).
  std::function<void(const std::string& id)> on_choice;

  // Whether the shell took the icon: false while there is no taskbar (no desktop, or one still
  // starting), until the taskbar says it is there.
  [[nodiscard]] bool shown() const { return shown_; }

  void notify(const std::string& title, const std::string& body) override;
  void set_tray(const std::vector<MenuItem>& items) override;
  void set_tray_text(const std::string& id, const std::string& text) override;
  void set_tray_icon(const Image& icon) override;
  void popup_quick_menu(const std::vector<MenuItem>& items) override;

  // For tests: the icon's window and the tray menu as built.
  [[nodiscard]] HWND window() const { return window_; }
  [[nodiscard]] HMENU tray_menu() const { return tray_menu_; }

 private:
  static ATOM register_class();
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  HMENU build_menu(const std::vector<MenuItem>& items, std::vector<std::string>& ids) const;
  void show_menu(HMENU menu);
  bool modify(NOTIFYICONDATAW& data);
  void add();

  HWND window_ = nullptr;
  HICON icon_ = nullptr;
  HMENU tray_menu_ = nullptr;
  HMENU quick_menu_ = nullptr;
  std::vector<std::string> tray_ids_;   // command id - 1 → item id
  std::vector<std::string> quick_ids_;  // command id - kQuickBase → item id
  std::wstring tip_;
  bool shown_ = false;
};

}  // namespace zuzu::win
