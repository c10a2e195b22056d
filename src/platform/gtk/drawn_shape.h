#pragma once
// Without a compositing manager an X window has no see-through pixels: the transparent parts of
// the main window would show black around the character. On such a screen the window is shaped
// to what it draws (the character, and the bubble or panel while shown), so the desktop shows
// through everywhere else; with a compositor the window keeps its plain shape.
#include <gtk/gtk.h>

namespace zuzu::gtk {

class DrawnShape {
 public:
  DrawnShape() = default;
  ~DrawnShape();
  DrawnShape(const DrawnShape&) = delete;
  DrawnShape& operator=(const DrawnShape&) = delete;

  // Follows `window` (its screen's compositing, its repaints) from now on.
  void attach(GtkWidget* window);

 private:
  static void on_composited_changed(GdkScreen*, gpointer self);
  static gboolean on_drawn(GtkWidget*, cairo_t*, gpointer self);
  static gboolean on_reshape(gpointer self);
  void follow_compositing();
  void reshape();

  GtkWidget* window_ = nullptr;
  GdkScreen* screen_ = nullptr;
  bool shaping_ = false;
  guint pending_ = 0;  // the timeout that reshapes after the latest repaint
  cairo_region_t* shape_ = nullptr;  // the shape last given to the window
  bool reshaping_ = false;            // drawing the window off screen to read its shape
};

}  // namespace zuzu::gtk
