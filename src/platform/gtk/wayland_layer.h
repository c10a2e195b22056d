#pragma once
// Her window as a layer surface on a Wayland compositor: above every window on the overlay layer,
// placed by anchoring its top left corner to an output and giving the distances from that
// corner as margins. Nothing there moves a window for her, so a drag moves the surface herself.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <utility>

#include "core/base/platform.h"

namespace zuzu::gtk {

// Makes the not yet realized `window` a layer surface. `on_moved` runs after each step of a
// drag has moved it.
void make_layer_surface(GtkWindow* window, std::function<void()> on_moved);

// Puts the surface's top left corner at the rectangle's, on the output holding the rectangle's
// centre (in desktop logical pixels). The size is the caller's to pin.
void place_layer_surface(GtkWindow* window, const Rect& logical);

// Gives the surface exactly this size. (The min = max size hints that pin an ordinary window
// leave a layer surface without a single frame drawn.)
void pin_layer_surface_size(GtkWindow* window, int w, int h);

// Where the surface was last put, by place_layer_surface or a drag (logical pixels).
[[nodiscard]] Rect layer_surface_rect(GtkWindow* window);

// Follows the pointer with the surface while the primary button stays held, as a window
// manager's move does; does nothing once the button is up. `pressed_at`, the press's place in the
// surface (logical pixels), when known: the drag starts a moment after the press has moved past
// its threshold, and the surface first catches up with the way the pointer went meanwhile.
void drag_layer_surface(GtkWindow* window, std::optional<std::pair<double, double>> pressed_at = {});

}  // namespace zuzu::gtk
