// The display backend chosen at start from what the session offers, and forced by ZUZU_BACKEND.
#include <gtest/gtest.h>

#include <string>

#include "platform/gtk/wayland_backend.h"

namespace zuzu::gtk {
namespace {

// One row of the table: the four inputs handed to choose_backend and the backend expected back. An
// empty `forced` stands for no override.
struct Case {
  const char* name;
  std::string forced;
  bool wayland_session;
  bool layer_shell;
  bool x_display;
  DisplayBackend want;
};

TEST(DisplayBackend, FollowsTheSessionUnlessForced) {
  const Case cases[] = {
      {"x11 session", "", false, false, true, DisplayBackend::as_gtk_picks},
      {"wlroots or Plasma", "", true, true, true, DisplayBackend::layer_shell},
      {"GNOME: Xwayland", "", true, false, true, DisplayBackend::x11},
      {"no layer surfaces, no Xwayland", "", true, false, false, DisplayBackend::wayland},
      {"forced x11 where layer surfaces are offered", "x11", true, true, true, DisplayBackend::x11},
      {"forced layer-shell", "layer-shell", true, false, true, DisplayBackend::layer_shell},
      {"an unknown value is no force", "wayland", true, false, true, DisplayBackend::x11},
  };
  for (const Case& c : cases) {
    // The layer-shell answer goes in as a callable rather than a bool, so choose_backend itself
    // decides whether to ask for it; the next test counts those calls.
    const BackendChoice got =
        choose_backend(c.forced, c.wayland_session, [&] { return c.layer_shell; }, c.x_display);
    EXPECT_EQ(got.backend, c.want) << c.name;
    // Each choice must also carry a reason, whichever branch made it; only its presence is
    // checked, not its wording.
    EXPECT_NE(std::string(got.why), "") << c.name;
  }
}

// Asking means connecting to the compositor: never on an X11 desktop, never when forced.
TEST(DisplayBackend, AsksTheCompositorOnlyOnAnUnforcedWaylandSession) {
  // Counts the calls, since the returned backend alone would not show whether the question was
  // put.
  int asked = 0;
  auto ask = [&] {
    ++asked;
    return true;
  };
  (void)choose_backend("", false, ask, true);
  (void)choose_backend("x11", true, ask, true);
  (void)choose_backend("layer-shell", true, ask, true);
  EXPECT_EQ(asked, 0);
  (void)choose_backend("", true, ask, true);
  // The count goes from 0 to 1, so an unforced Wayland session asks exactly once.
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace zuzu::gtk
