#include "platform/gtk/wayland_backend.h"

#include <gdk/gdkwayland.h>
#include <gtk-layer-shell/gtk-layer-shell.h>
#include <gtk/gtk.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace zuzu::gtk {
namespace {

constexpr const char* kLayerShell = "zwlr_layer_shell_v1";

bool layer_shell_chosen = false;

void on_global(void* found, wl_registry*, uint32_t, const char* interface, uint32_t) {
  if (std::strcmp(interface, kLayerShell) == 0) *static_cast<bool*>(found) = true;
}
void on_global_remove(void*, wl_registry*, uint32_t) {}

// Asks the compositor's registry for layer surfaces on a connection of our own, closed at once:
// GDK cannot be asked before it has opened its display, and by then its backend is fixed.
bool compositor_offers_layer_shell() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return false;
  bool found = false;
  static const wl_registry_listener listener{on_global, on_global_remove};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, &found);
  wl_display_roundtrip(display);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return found;
}

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

BackendChoice choose_backend(std::string_view forced, bool wayland_session,
                             const std::function<bool()>& offers_layer_shell, bool x_display) {
  if (forced == "x11") return {DisplayBackend::x11, "ZUZU_BACKEND=x11"};
  if (forced == "layer-shell") return {DisplayBackend::layer_shell, "ZUZU_BACKEND=layer-shell"};
  if (!wayland_session) return {DisplayBackend::as_gtk_picks, "no Wayland session"};
  if (offers_layer_shell()) {
    return {DisplayBackend::layer_shell, "the compositor offers layer surfaces"};
  }
  if (x_display) {
    return {DisplayBackend::x11, "the compositor offers no layer surfaces; running on Xwayland"};
  }
  // Neither: a plain Wayland window, placed by the compositor, is all that is left.
  return {DisplayBackend::wayland, "no layer surfaces and no Xwayland: the compositor places her window"};
}

void choose_display_backend() {
  const char* forced = std::getenv("ZUZU_BACKEND");
  const std::string_view want = forced ? forced : "";
  if (!want.empty() && want != "x11" && want != "layer-shell") {
    std::fprintf(stderr, "zuzu: ZUZU_BACKEND=%s is neither layer-shell nor x11\n", forced);
  }
  const BackendChoice choice =
      choose_backend(want, set("WAYLAND_DISPLAY"), compositor_offers_layer_shell, set("DISPLAY"));
  const char* name = nullptr;
  switch (choice.backend) {
    case DisplayBackend::as_gtk_picks:
      return;
    case DisplayBackend::layer_shell:
      layer_shell_chosen = true;
      gdk_set_allowed_backends("wayland");
      name = "layer-shell";
      break;
    case DisplayBackend::x11:
      gdk_set_allowed_backends("x11");
      name = "x11";
      break;
    case DisplayBackend::wayland:
      gdk_set_allowed_backends("wayland");
      name = "wayland";
      break;
  }
  std::fprintf(stderr, "zuzu: display %s (%s)\n", name, choice.why);
}

bool on_layer_shell() {
  static const bool active = layer_shell_chosen && GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()) &&
                             gtk_layer_is_supported();
  return active;
}

}  // namespace zuzu::gtk
