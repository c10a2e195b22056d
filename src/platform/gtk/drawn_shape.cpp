#include "platform/gtk/drawn_shape.h"

namespace zuzu::gtk {
namespace {

// Repaints come in bursts (the character's frames, a bubble popping in): one reshape for each
// burst, soon enough that the shape trails the picture by no more than a frame.
constexpr guint kReshapeDelayMs = 60;

}  // namespace

DrawnShape::~DrawnShape() {
  if (pending_) g_source_remove(pending_);
  if (shape_) cairo_region_destroy(shape_);
  if (screen_) g_signal_handlers_disconnect_by_data(screen_, this);
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_object_unref(window_);
  }
}

void DrawnShape::attach(GtkWidget* window) {
  window_ = GTK_WIDGET(g_object_ref(window));  // outlives the window's destruction
  screen_ = gtk_widget_get_screen(window);
  g_signal_connect(screen_, "composited-changed", G_CALLBACK(on_composited_changed), this);
  g_signal_connect_after(window_, "draw", G_CALLBACK(on_drawn), this);
  follow_compositing();
}

void DrawnShape::on_composited_changed(GdkScreen*, gpointer self) {
  static_cast<DrawnShape*>(self)->follow_compositing();
}

void DrawnShape::follow_compositing() {
  shaping_ = !gdk_screen_is_composited(screen_);
  if (shaping_) {
    gtk_widget_queue_draw(window_);  // the next repaint gives the first shape
  } else {
    gtk_widget_shape_combine_region(window_, nullptr);
    if (shape_) cairo_region_destroy(shape_);
    shape_ = nullptr;
  }
}

gboolean DrawnShape::on_drawn(GtkWidget*, cairo_t*, gpointer self) {
  auto* me = static_cast<DrawnShape*>(self);
  // The reshape's own drawing of the window is no repaint: following it would reshape again
  // 60 ms later, and again, for as long as the program runs.
  if (me->shaping_ && !me->pending_ && !me->reshaping_) me->pending_ = g_timeout_add(kReshapeDelayMs, on_reshape, me);
  return FALSE;
}

gboolean DrawnShape::on_reshape(gpointer self) {
  auto* me = static_cast<DrawnShape*>(self);
  me->pending_ = 0;
  if (me->shaping_) me->reshape();
  return G_SOURCE_REMOVE;
}

void DrawnShape::reshape() {
  const int w = gtk_widget_get_allocated_width(window_);
  const int h = gtk_widget_get_allocated_height(window_);
  if (w <= 0 || h <= 0) return;
  // The window's own picture, drawn once more off screen; its opaque pixels are the shape.
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(picture);
  reshaping_ = true;
  gtk_widget_draw(window_, cr);
  reshaping_ = false;
  cairo_destroy(cr);
  cairo_region_t* drawn = gdk_cairo_region_create_from_surface(picture);
  cairo_surface_destroy(picture);
  // A picture caught before the page drew gives no shape at all, and a window shaped to nothing
  // gets no repaint that could shape it again: keep the last shape instead. An unchanged shape
  // is not sent again either (most repaints only change pixels inside it).
  if (!cairo_region_is_empty(drawn) && !(shape_ && cairo_region_equal(shape_, drawn))) {
    gtk_widget_shape_combine_region(window_, drawn);
    if (shape_) cairo_region_destroy(shape_);
    shape_ = cairo_region_reference(drawn);
  }
  cairo_region_destroy(drawn);
}

}  // namespace zuzu::gtk
