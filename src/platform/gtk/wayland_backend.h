#pragma once
// Which display server her window talks to, chosen once at start before GTK opens a display.
// On a Wayland session whose compositor offers layer surfaces (wlroots desktops, KDE Plasma) she
// stays on Wayland and lives on a layer surface she places herself; elsewhere (GNOME) she runs on
// Xwayland, where windows can be placed and kept above as on an X11 desktop. ZUZU_BACKEND forces
// the choice: "layer-shell" or "x11".

namespace zuzu::gtk {

// Tells GDK which backend to open, from ZUZU_BACKEND and what the session offers, and says on
// stderr which one and why (on Wayland sessions only: an X11 session has nothing to choose).
// Call before gtk_init.
void choose_display_backend();

// After gtk_init: her window goes on a layer surface (the Wayland backend was opened and its
// compositor offers layer surfaces).
[[nodiscard]] bool on_layer_shell();

}  // namespace zuzu::gtk
