#pragma once
// The kind of window she lives in: transparent where nothing is drawn, undecorated, above other
// windows, on every workspace and out of the taskbar and pager.
#include <gtk/gtk.h>

namespace zuzu::gtk {

// A new toplevel of that kind, titled "Zuzu"; the caller owns the one reference.
[[nodiscard]] GtkWidget* make_overlay_window();

}  // namespace zuzu::gtk
