#include "platform/gtk/wayland_layer.h"

#include <gdk/gdkwayland.h>
#include <gtk-layer-shell/gtk-layer-shell.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "protocols/relative-pointer-client.h"

namespace zuzu::gtk {
namespace {

constexpr const char* kKey = "zuzu-layer-surface";

struct LayerSurface {
  std::function<void()> on_moved;
  Rect rect;                       // where the surface was last put, desktop logical pixels
  GdkMonitor* monitor = nullptr;   // the output its margins count from
  bool dragging = false;
  double last_x = 0, last_y = 0;   // the pointer at the drag's previous step (see drag_step)
  zwp_relative_pointer_v1* relative = nullptr;  // the pointer's own moves, while a drag runs
};

// The compositor's relative pointer manager on GDK's connection; null where none is offered.
zwp_relative_pointer_manager_v1* relative_manager = nullptr;

void on_global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) == 0) {
    relative_manager = static_cast<zwp_relative_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_relative_pointer_manager_v1_interface, 1));
  }
}
void on_global_remove(void*, wl_registry*, uint32_t) {}

void bind_relative_manager(GdkDisplay* display) {
  static bool asked = false;
  if (asked || !GDK_IS_WAYLAND_DISPLAY(display)) return;
  asked = true;
  wl_display* connection = gdk_wayland_display_get_wl_display(display);
  static const wl_registry_listener listener{on_global, on_global_remove};
  wl_registry* registry = wl_display_get_registry(connection);
  wl_registry_add_listener(registry, &listener, nullptr);
  wl_display_roundtrip(connection);
  wl_registry_destroy(registry);
}

LayerSurface& state(GtkWindow* window) {
  return *static_cast<LayerSurface*>(g_object_get_data(G_OBJECT(window), kKey));
}

int to_int(double v) { return static_cast<int>(std::lround(std::clamp(v, -1e6, 1e6))); }

GdkRectangle geometry(GdkMonitor* monitor) {
  GdkRectangle area{};
  if (monitor) gdk_monitor_get_geometry(monitor, &area);
  return area;
}

// Margins from the output's top left corner: with no exclusive zone of her own and none of
// other surfaces heeded, they count from the output's edges, as the page's desktop
// coordinates do.
void set_margins(GtkWindow* window, LayerSurface& s) {
  const GdkRectangle output = geometry(s.monitor);
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, to_int(s.rect.x - output.x));
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, to_int(s.rect.y - output.y));
}

GdkDevice* pointer_of(GtkWindow* window) {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window)));
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

// While a drag runs, the pointer's moves and the button's release are the drag's alone: the page
// sees none of them, as under a window manager's move, and learns of the drag from the moves.
// The compositor keeps sending them to the surface while the button is held, even with the
// pointer outside it. GTK has no signal that sees a toplevel's events before its children do, so
// the drag puts itself in front of GTK's own event handling until the release.
GtkWindow* dragged = nullptr;

void move_by(GtkWindow* window, double dx, double dy) {
  LayerSurface& s = state(window);
  s.rect.x += dx;
  s.rect.y += dy;
  set_margins(window, s);
  if (s.on_moved) s.on_moved();
}

void on_relative_motion(void* window, zwp_relative_pointer_v1*, uint32_t, uint32_t, wl_fixed_t dx,
                        wl_fixed_t dy, wl_fixed_t, wl_fixed_t) {
  if (state(static_cast<GtkWindow*>(window)).dragging) {
    move_by(static_cast<GtkWindow*>(window), wl_fixed_to_double(dx), wl_fixed_to_double(dy));
  }
}

bool drag_step(GtkWindow* window, GdkEvent* event) {
  LayerSurface& s = state(window);
  switch (event->type) {
    case GDK_MOTION_NOTIFY: {
      // The pointer's own moves, where the compositor sends them, say how far it went whatever
      // the surface did meanwhile.
      if (s.relative) return true;
      GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
      GdkDevice* pointer = gdk_event_get_device(event);
      if (!surface || !pointer) return true;
      double x = 0, y = 0;
      GdkModifierType mask{};
      gdk_window_get_device_position_double(surface, pointer, &x, &y, &mask);
      // Without them: while the button is held the compositor (sway) gives the pointer's place relative to where
      // the surface stood at the press, however far it has moved since: so the surface moves by
      // as much as the pointer did since the last step. (Taken relative to where the surface
      // stands now, each step would add the whole way dragged so far again.) The page may lay the
      // window out anew meanwhile; the steps move whatever rectangle it placed last.
      const double dx = x - s.last_x, dy = y - s.last_y;
      if (std::abs(dx) < 0.5 && std::abs(dy) < 0.5) return true;
      s.last_x = x;
      s.last_y = y;
      move_by(window, dx, dy);
      return true;
    }
    case GDK_BUTTON_RELEASE:
      if (event->button.button != 1) return true;
      s.dragging = false;
      if (s.relative) {
        zwp_relative_pointer_v1_destroy(s.relative);
        s.relative = nullptr;
      }
      return true;
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
      return true;
    default:
      return false;
  }
}

void on_event(GdkEvent* event, gpointer) {
  if (dragged && drag_step(dragged, event)) {
    if (!state(dragged).dragging) {
      dragged = nullptr;
      gdk_event_handler_set([](GdkEvent* e, gpointer) { gtk_main_do_event(e); }, nullptr, nullptr);
    }
    return;
  }
  gtk_main_do_event(event);
}

}  // namespace

void make_layer_surface(GtkWindow* window, std::function<void()> on_moved) {
  auto* s = new LayerSurface;
  s->on_moved = std::move(on_moved);
  g_object_set_data_full(G_OBJECT(window), kKey, s,
                         [](gpointer p) { delete static_cast<LayerSurface*>(p); });
  bind_relative_manager(gtk_widget_get_display(GTK_WIDGET(window)));
  gtk_layer_init_for_window(window);
  gtk_layer_set_namespace(window, "zuzu");
  // Above every window, fullscreen ones included, like the always-on-top window elsewhere.
  gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
  gtk_layer_set_exclusive_zone(window, -1);
  // The keyboard only when she is clicked (the panel's fields), never taken from other windows.
  gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND);
}

void place_layer_surface(GtkWindow* window, const Rect& logical) {
  LayerSurface& s = state(window);
  s.rect = logical;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(
      display, to_int(logical.x + logical.w / 2), to_int(logical.y + logical.h / 2));
  if (monitor && monitor != s.monitor) {
    s.monitor = monitor;
    gtk_layer_set_monitor(window, monitor);
  }
  set_margins(window, s);
}

void pin_layer_surface_size(GtkWindow* window, int w, int h) {
  // The surface takes the size GTK asks for the window, which the size request sets; resizing
  // to it too shrinks a window that was larger.
  gtk_widget_set_size_request(GTK_WIDGET(window), w, h);
  gtk_window_resize(window, w, h);
}

Rect layer_surface_rect(GtkWindow* window) { return state(window).rect; }

void drag_layer_surface(GtkWindow* window, std::optional<std::pair<double, double>> pressed_at) {
  LayerSurface& s = state(window);
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  GdkDevice* pointer = pointer_of(window);
  if (!surface || !pointer || s.dragging) return;
  double x = 0, y = 0;
  GdkModifierType mask{};
  gdk_window_get_device_position_double(surface, pointer, &x, &y, &mask);
  if (!(mask & GDK_BUTTON1_MASK)) return;
  s.last_x = x;
  s.last_y = y;
  s.dragging = true;
  // While the button is held the pointer's place is taken from where the surface stood at the
  // press, so this is how far it went before the drag began.
  if (pressed_at) move_by(window, x - pressed_at->first, y - pressed_at->second);
  wl_pointer* wl = gdk_wayland_device_get_wl_pointer(pointer);
  if (relative_manager && wl) {
    static const zwp_relative_pointer_v1_listener listener{on_relative_motion};
    s.relative = zwp_relative_pointer_manager_v1_get_relative_pointer(relative_manager, wl);
    zwp_relative_pointer_v1_add_listener(s.relative, &listener, window);
  }
  dragged = window;
  gdk_event_handler_set(on_event, nullptr, nullptr);
}

}  // namespace zuzu::gtk
