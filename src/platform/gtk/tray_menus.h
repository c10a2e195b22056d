#pragma once
// The tray icon (a StatusNotifierItem through libayatana-appindicator) with its menu, and the
// character's quick menu popped up at the pointer.
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base/platform.h"

typedef struct _AppIndicator AppIndicator;

namespace zuzu::gtk {

class MainWindow;

class TrayMenus final : public Menus {
 public:
  explicit TrayMenus(MainWindow& window);
  ~TrayMenus() override;
  TrayMenus(const TrayMenus&) = delete;
  TrayMenus& operator=(const TrayMenus&) = delete;

  // A menu item was chosen (UI thread).
  std::function<void(const std::string& id)> on_choice;

  void set_tray(const std::vector<MenuItem>& items) override;
  void set_tray_text(const std::string& id, const std::string& text) override;
  void set_tray_icon(const Image& icon) override;
  void popup_quick_menu(const std::vector<MenuItem>& items) override;

  // Where the tray icon's PNG was written (tests read it).
  [[nodiscard]] std::string icon_path() const { return icon_path_; }

 private:
  // `keep_places`: a disabled item stays a stop of the arrow keys, drawn greyed and doing nothing
  // (see popup_quick_menu). The tray's menu travels over D-Bus, where only true sensitivity means
  // anything, so it leaves this off.
  GtkWidget* build_menu(const std::vector<MenuItem>& items, std::map<std::string, GtkWidget*>* ids,
                        bool keep_places = false);
  static void on_activate(GtkMenuItem* item, gpointer self);
  static gboolean on_activate_current(GtkMenuShell* menu, gboolean, gpointer);
  static gboolean on_button_release(GtkWidget* menu, GdkEventButton* event, gpointer);
  GtkAccelGroup* labels_group();

  MainWindow& window_;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* tray_menu_ = nullptr;
  GtkWidget* quick_menu_ = nullptr;
  std::map<std::string, GtkWidget*> tray_items_;  // the slot that later relabels go through
  std::string icon_path_;
  GtkAccelGroup* accel_labels_ = nullptr;  // accelerator labels only, attached to no window
};

}  // namespace zuzu::gtk
