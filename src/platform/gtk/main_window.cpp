#include "platform/gtk/main_window.h"

#include <algorithm>
#include <cmath>

#include "core/desktop/tray_icon.h"
#include "platform/gtk/overlay_window.h"
#include "platform/gtk/ui_thread.h"
#include "platform/gtk/wayland_backend.h"
#include "platform/gtk/wayland_layer.h"

namespace zuzu::gtk {
namespace {

constexpr int kStartWidth = 100;
constexpr int kStartHeight = 140;

// Positions far off any screen are clamped rather than overflowing the int GTK takes.
int to_int(double v) { return static_cast<int>(std::lround(std::clamp(v, -1e6, 1e6))); }

// The same drawing as the application icons, so the window needs no installed icon theme.
void set_window_icon(GtkWindow* window) {
  Image icon = sprite_image(128, 128);
  GdkPixbuf* borrowed =
      gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                               icon.height, icon.width * 4, nullptr, nullptr);
  // The window keeps a reference, so it gets pixels of its own rather than the borrowed ones.
  GdkPixbuf* owned = gdk_pixbuf_copy(borrowed);
  g_object_unref(borrowed);
  gtk_window_set_icon(window, owned);
  g_object_unref(owned);
}

}  // namespace

void MainWindow::create() {
  window_ = make_overlay_window();
  GtkWindow* win = GTK_WINDOW(window_);
  set_window_icon(win);
  gtk_window_set_accept_focus(win, TRUE);
  gtk_window_set_focus_on_map(win, TRUE);
  gtk_window_set_resizable(win, TRUE);
  pin_size(win, kStartWidth, kStartHeight);
  pinned_w_ = kStartWidth;
  pinned_h_ = kStartHeight;

  overlay_ = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(window_), overlay_);
  gtk_widget_show(overlay_);

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(on_scale), this);
  g_signal_connect_after(window_, "size-allocate", G_CALLBACK(on_allocated), this);
  drawn_shape_.attach(window_);
  if (on_layer_shell()) {
    make_layer_surface(win, [this] { moved_by_user(); });
  }
  // Realized but not mapped: she is placed before anyone sees her.
  gtk_widget_realize(window_);
}

void MainWindow::attach_view(GtkWidget* view) {
  view_ = view;
  gtk_container_add(GTK_CONTAINER(overlay_), view_);
  gtk_widget_show(view_);
  // The window was shown with nothing to focus: keys go to the page from now on, as they would
  // had the view been there when it first showed.
  gtk_widget_grab_focus(view_);
}

MainWindow::~MainWindow() {
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
    g_object_unref(window_);
  }
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  if (me->on_closed) me->on_closed();
  return TRUE;  // the program ends; the window goes with it
}

gboolean MainWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  if (me->on_window_event) me->on_window_event("focus");
  return FALSE;
}

gboolean MainWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  if (me->on_window_event) me->on_window_event("blur");
  return FALSE;
}

gboolean MainWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  if (event->x != me->last_x_ || event->y != me->last_y_) {
    me->last_x_ = event->x;
    me->last_y_ = event->y;
    // A move the program made itself (her idle walk, a popup's layout) is known to whoever asked
    // for it; told to the page, each walking step woke the web engine for nothing. Moves by the
    // window manager (a drag, a placement of its own) still reach it.
    const bool asked = me->placed_at_ == std::pair{event->x, event->y};
    if (!asked) me->moved_by_user();
  }
  return FALSE;
}

// She shows before the page has loaded, and the page listens only once it has booted: a drag in
// that moment is told again when the page says it is ready (its first show()), so it still snaps
// her and keeps her spot. (A move the page heard already changes nothing when told twice.)
void MainWindow::moved_by_user() {
  if (on_window_event) on_window_event("move");
  if (!page_listens_) moved_unheard_ = true;
}

void MainWindow::on_scale(GObject*, GParamSpec*, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  if (me->on_window_event) me->on_window_event("scale");
}

void MainWindow::start_drag() {
  if (on_layer_shell()) return drag_layer_surface(GTK_WINDOW(window_), pressed_at_);
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!gdk_window || !pointer) return;
  // A drag begun after the button went up sticks to the pointer until the next click when no
  // window manager runs, so only a held button starts one.
  GdkModifierType mask{};
  gdk_device_get_state(pointer, gdk_window, nullptr, &mask);
  if (!(mask & GDK_BUTTON1_MASK)) return;
  placed_at_.reset();  // the window manager moves it now: every step is the page's to hear
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gdk_window_begin_move_drag_for_device(gdk_window, pointer, 1, x, y, GDK_CURRENT_TIME);
}

void MainWindow::show_in_place() {
  if (gtk_widget_get_visible(window_)) return;
  // Mapped again, the window would be placed anew by the window manager (openbox centres it);
  // moving it to where it was first asks for that spot explicitly.
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
  gtk_window_move(GTK_WINDOW(window_), x, y);
  gtk_widget_show(window_);
  // what the page changed while nobody saw it (renewals wait for the window to show)
  if (renew_when_shown_) {
    renew_when_shown_ = false;
    renew_picture();
  }
}

void MainWindow::show() {
  post_to_ui([this] {
    wanted_visible_ = true;
    if (!away_) show_in_place();
    if (on_window_event && !page_listens_) {
      page_listens_ = true;
      if (moved_unheard_) on_window_event("move");
      moved_unheard_ = false;
    }
  });
}

void MainWindow::hide() {
  post_to_ui([this] {
    wanted_visible_ = false;
    gtk_widget_hide(window_);
  });
}

void MainWindow::set_away(bool away) {
  post_to_ui([this, away] {
    away_ = away;
    if (away) {
      gtk_widget_hide(window_);
    } else if (wanted_visible_) {
      show_in_place();
    }
  });
}

bool MainWindow::visible() const {
  return call_on_ui([this] { return gtk_widget_get_visible(window_) == TRUE; });
}

void MainWindow::focus() {
  post_to_ui([this] { gtk_window_present(GTK_WINDOW(window_)); });
}

WindowPosition MainWindow::position() const {
  return call_on_ui([this] {
    int x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
    if (on_layer_shell()) {
      const Rect placed = layer_surface_rect(GTK_WINDOW(window_));
      x = to_int(placed.x);
      y = to_int(placed.y);
    }
    gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
    const int scale = gtk_widget_get_scale_factor(window_);
    // GTK speaks logical pixels; the core wants physical ones and the factor.
    return WindowPosition{double(x) * scale, double(y) * scale, double(w) * scale,
                          double(h) * scale, double(scale)};
  });
}

// WebKitGTK's software rendering lays each update over the picture it kept, so a pixel the page
// makes transparent or paler again keeps its old colour: a turned character left her old frame
// beside the new one, a translucent glow grew more opaque with every frame. The kept picture is
// only made anew when the view changes size, so each renewal moves the view's bottom edge one
// row below the window, or back up to it; the window clips that row, and the page lays nothing
// out against the view's size.
void MainWindow::renew_picture() {
  call_on_ui([this] {
    if (!view_) return;  // nothing of the page is drawn yet
    if (!gtk_widget_get_visible(window_)) {
      renew_when_shown_ = true;
      return;
    }
    view_taller_ = !view_taller_;
    allocate_view();
  });
}

void MainWindow::on_allocated(GtkWidget*, GdkRectangle*, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  if (me->view_taller_) me->allocate_view();
}

void MainWindow::allocate_view() {
  if (!view_) return;
  GtkAllocation area;
  gtk_widget_get_allocation(window_, &area);
  GtkAllocation view{0, 0, area.width, area.height + (view_taller_ ? 1 : 0)};
  gtk_widget_size_allocate(view_, &view);
}

void MainWindow::set_rect(const Rect& logical) {
  call_on_ui([this, logical] {
    // The idle walk moves the window a few pixels at a time at the same size: pinning that size
    // again would take GTK and the page through a whole resize for every step.
    const int w = to_int(logical.w), h = to_int(logical.h);
    if (w != pinned_w_ || h != pinned_h_) {
      pin_size(GTK_WINDOW(window_), w, h);
      pinned_w_ = w;
      pinned_h_ = h;
    }
    if (on_layer_shell()) {
      place_layer_surface(GTK_WINDOW(window_), logical);
    } else {
      placed_at_ = std::pair{to_int(logical.x), to_int(logical.y)};
      gtk_window_move(GTK_WINDOW(window_), placed_at_->first, placed_at_->second);
    }
  });
}

void MainWindow::set_input_shape(const std::optional<std::vector<Rect>>& rects) {
  call_on_ui([this, rects] {
    shape_ = rects;
    apply_shape();
  });
}

void MainWindow::apply_shape() {
  if (!shape_) {
    gtk_widget_input_shape_combine_region(window_, nullptr);
    return;
  }
  cairo_region_t* region = cairo_region_create();
  for (const Rect& r : *shape_) {
    // Whole pixels that cover the rectangle, so its edges never let a click slip through.
    const int x0 = static_cast<int>(std::floor(r.x));
    const int y0 = static_cast<int>(std::floor(r.y));
    const int x1 = static_cast<int>(std::ceil(r.x + r.w));
    const int y1 = static_cast<int>(std::ceil(r.y + r.h));
    const cairo_rectangle_int_t cell{x0, y0, x1 - x0, y1 - y0};
    cairo_region_union_rectangle(region, &cell);
  }
  gtk_widget_input_shape_combine_region(window_, region);
  cairo_region_destroy(region);
}

}  // namespace zuzu::gtk
