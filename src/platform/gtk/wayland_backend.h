#pragma once
// Which display server her window talks to, chosen once at start before GTK opens a display.
// On a Wayland session whose compositor offers layer surfaces (wlroots desktops, KDE Plasma) she
// stays on Wayland and lives on a layer surface she places herself; elsewhere (GNOME) she runs on
// Xwayland, where windows can be placed and kept above as on an X11 desktop. ZUZU_BACKEND forces
// the choice: "layer-shell" or "x11".

#include <functional>
#include <string_view>

namespace zuzu::gtk {

enum class DisplayBackend {
  as_gtk_picks,  // an X11 session: nothing to choose
  layer_shell,   // GTK's Wayland backend, her window on a layer surface
  x11,           // GTK's X11 backend (Xwayland on a Wayland session)
  wayland,       // GTK's Wayland backend, a plain window the compositor places
};

struct BackendChoice {
  DisplayBackend backend;
  const char* why;  // said on stderr with the choice
};

// The choice from ZUZU_BACKEND's value (empty when unset), whether a Wayland session runs,
// whether its compositor offers layer surfaces (asked only on a Wayland session, and only when
// nothing is forced) and whether an X display (Xwayland) is there.
[[nodiscard]] BackendChoice choose_backend(std::string_view forced, bool wayland_session,
                                           const std::function<bool()>& offers_layer_shell,
                                           bool x_display);

// Tells GDK which backend to open, from ZUZU_BACKEND and what the session offers, and says on
// stderr which one and why (on Wayland sessions only: an X11 session has nothing to choose).
// Call before gtk_init.
void choose_display_backend();

// After gtk_init: her window goes on a layer surface (the Wayland backend was opened and its
// compositor offers layer surfaces).
[[nodiscard]] bool on_layer_shell();

}  // namespace zuzu::gtk
