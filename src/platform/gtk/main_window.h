#pragma once
// The one main window: a transparent, undecorated, always-on-top GTK window without a taskbar
// entry, holding her picture and, once the page's module has loaded, the web view that shows the
// page under it.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/platform.h"
#include "platform/gtk/drawn_shape.h"

namespace zuzu::gtk {

class MainWindow final : public Window {
 public:
  MainWindow() = default;
  ~MainWindow() override;
  // Creates the window hidden. Nothing may be called before it.
  void create();
  // Lays the page's view under her picture (page_view.cpp); once only.
  void attach_view(GtkWidget* view);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  [[nodiscard]] GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }
  // Holds the web view; her picture is laid over it (character_layer.h).
  [[nodiscard]] GtkOverlay* overlay() const { return GTK_OVERLAY(overlay_); }

  // "focus", "blur", "move", "scale": what the page may follow through onWindow.
  std::function<void(const char*)> on_window_event;
  // The system closed the window (the program ends).
  std::function<void()> on_closed;

  // Starts a native move of the window while the primary button is held (the page's
  // mousedown on the character); does nothing once the button is up.
  void start_drag();
  // The primary button went down on her at this place in the window (logical pixels), or came up
  // (nullopt): a drag she begins starts from that press.
  void note_press(std::optional<std::pair<double, double>> at) { pressed_at_ = at; }
  // Has WebKit draw the whole page afresh; see the definition.
  void renew_picture();

  // Window (any thread; calls are carried to the UI thread)
  void show() override;
  void hide() override;
  [[nodiscard]] bool visible() const override;
  void focus() override;
  [[nodiscard]] WindowPosition position() const override;
  void set_rect(const Rect& logical) override;
  void set_input_shape(const std::optional<std::vector<Rect>>& rects) override;
  void set_away(bool away) override;

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static void on_scale(GObject*, GParamSpec*, gpointer self);
  static void on_allocated(GtkWidget*, GdkRectangle*, gpointer self);
  void allocate_view();
  void apply_shape();
  void moved_by_user();
  void show_in_place();

  GtkWidget* window_ = nullptr;
  GtkWidget* overlay_ = nullptr;
  GtkWidget* view_ = nullptr;
  int last_x_ = 0, last_y_ = 0;
  // Where set_rect last put the window: arriving there is no news to the page.
  std::optional<std::pair<int, int>> placed_at_;
  std::optional<std::pair<double, double>> pressed_at_;
  // Moved by the window manager (or by her drag, on a layer surface) before the page could hear
  // it; the page listens once it has said it is ready.
  bool moved_unheard_ = false;
  bool page_listens_ = false;
  // What show() and hide() asked for, and whether a fullscreen window keeps her away meanwhile.
  bool wanted_visible_ = false;
  bool away_ = false;
  int pinned_w_ = 0, pinned_h_ = 0;  // the size the window is held at
  bool view_taller_ = false;  // the view reaches one row below the window (renew_picture)
  bool renew_when_shown_ = false;
  // The shape last asked for, reapplied when the window is realized again.
  std::optional<std::vector<Rect>> shape_;
  DrawnShape drawn_shape_;
};

}  // namespace zuzu::gtk
