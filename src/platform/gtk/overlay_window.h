#pragma once
// The kind of window she lives in: transparent where nothing is drawn, undecorated, above other
// windows, on every workspace and out of the taskbar and pager.
#include <gtk/gtk.h>

namespace zuzu::gtk {

// A new toplevel of that kind, titled "Zuzu"; the caller owns the one reference.
[[nodiscard]] GtkWidget* make_overlay_window();

// Gives the window exactly this size. A non-resizable GTK window grows but never shrinks back to
// a smaller size request, so the window stays resizable for GTK and is pinned with min = max hints.
void pin_size(GtkWindow* window, int w, int h);

}  // namespace zuzu::gtk
