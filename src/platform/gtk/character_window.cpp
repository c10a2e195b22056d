/*
 * Shows the character in a window of its own, for use without the page's window. The surface
 * methods store a picture and its offset and queue a redraw, and the draw handler clears the
 * window and paints what is stored. Position and size come separately, through place().
 */
#include "platform/gtk/character_window.h"

#include <cmath>

#include "platform/gtk/cairo_picture.h"
#include "platform/gtk/overlay_window.h"

namespace zuzu::gtk {

CharacterWindow::CharacterWindow() {
  window_ = make_overlay_window();
  g_signal_connect(window_, "draw", G_CALLBACK(on_draw), this);
  // Realizing creates the underlying GdkWindow now, while the window is still hidden.
  gtk_widget_realize(window_);
}

CharacterWindow::~CharacterWindow() {
  if (picture_) cairo_surface_destroy(picture_);
  // Disconnected before the destroy, so no draw can reach this object while it is going away.
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(window_);
  g_object_unref(window_);
}

void CharacterWindow::present(const Image& picture, int left, int top) {
  if (picture_) cairo_surface_destroy(picture_);
  picture_ = to_cairo(picture);
  left_ = left;
  top_ = top;
  gtk_widget_queue_draw(window_);
}

void CharacterWindow::shift(int left, int top) {
  if (left == left_ && top == top_) return;
  left_ = left;
  top_ = top;
  gtk_widget_queue_draw(window_);
}

void CharacterWindow::place(const Rect& logical) {
  GtkWindow* win = GTK_WINDOW(window_);
  const int w = static_cast<int>(std::lround(logical.w));
  const int h = static_cast<int>(std::lround(logical.h));
  pin_size(win, w, h);
  gtk_window_move(win, static_cast<int>(std::lround(logical.x)),
                  static_cast<int>(std::lround(logical.y)));
}

void CharacterWindow::show() { gtk_widget_show(window_); }

void CharacterWindow::hide() { gtk_widget_hide(window_); }

int CharacterWindow::scale() const { return gtk_widget_get_scale_factor(window_); }

gboolean CharacterWindow::on_draw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* self = static_cast<CharacterWindow*>(data);
  cairo_save(cr);
  // SOURCE replaces the old pixels with transparent ones; the default operator would blend nothing
  // over them and leave the last frame visible. The restore brings blending back for the picture.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  if (self->picture_) {
    // the picture is in device pixels: one of them per surface pixel, never smoothed
    const double scale = self->scale();
    cairo_surface_set_device_scale(self->picture_, scale, scale);
    cairo_set_source_surface(cr, self->picture_, self->left_ / scale, self->top_ / scale);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
  }
  // TRUE stops further draw handling, so GTK's own background is not painted over the frame.
  return TRUE;
}

}  // namespace zuzu::gtk
