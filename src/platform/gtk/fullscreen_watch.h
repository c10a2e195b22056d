#pragma once
// Whether the active window is fullscreen on the character's screen, from the window manager's
// properties on X (_NET_ACTIVE_WINDOW on the root, _NET_WM_STATE on the active window), followed
// through property-change events.
#include <gtk/gtk.h>

#include <functional>

#include "core/base/platform.h"

namespace zuzu::gtk {

class MainWindow;

class X11FullscreenWatch final : public FullscreenWatch {
 public:
  explicit X11FullscreenWatch(MainWindow& window) : window_(window) {}
  X11FullscreenWatch(const X11FullscreenWatch&) = delete;
  X11FullscreenWatch& operator=(const X11FullscreenWatch&) = delete;
  // Call on the UI thread; does nothing on a display that is not X.
  void watch(std::function<void(bool)> on_change) override;

 private:
  static GdkFilterReturn on_event(GdkXEvent* xevent, GdkEvent*, gpointer self);
  void follow_active_window();
  void evaluate();
  [[nodiscard]] bool covers_character_screen(unsigned long window) const;

  MainWindow& window_;
  std::function<void(bool)> on_change_;
  GdkDisplay* display_ = nullptr;
  unsigned long root_ = 0;
  unsigned long active_ = 0;  // the active window we listen to; 0 for none
  bool fullscreen_ = false;
};

}  // namespace zuzu::gtk
