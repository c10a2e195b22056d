#include "platform/gtk/overlay_window.h"

#include "platform/gtk/wayland_backend.h"
#include "platform/gtk/wayland_layer.h"

namespace zuzu::gtk {

GtkWidget* make_overlay_window() {
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Turns the floating reference into a real one, so the caller's pointer stays valid even after
  // gtk_widget_destroy() until it is unreferenced.
  g_object_ref_sink(widget);
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, "Zuzu");
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) {
    // The visual must be set before the window is realized.
    gtk_widget_set_visual(widget, rgba);
  }
  gtk_widget_set_app_paintable(widget, TRUE);
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_stick(window);
  return widget;
}

void pin_size(GtkWindow* window, int w, int h) {
  if (on_layer_shell()) return pin_layer_surface_size(window, w, h);
  GdkGeometry hints{};
  hints.min_width = hints.max_width = w;
  hints.min_height = hints.max_height = h;
  gtk_window_set_geometry_hints(window, nullptr, &hints,
                                GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_resize(window, w, h);
}

}  // namespace zuzu::gtk
