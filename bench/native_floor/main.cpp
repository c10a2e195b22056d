// The floor for drawing her natively: a GTK window of her own ticking every 180 ms and drawing
// the frames the core draws (the idle blink, bob and walk, which moves the window), with no web
// engine anywhere. scripts/bench measures its idle CPU beside the bare page showing the same
// idle frames; what the program spends on her can be read against both.
#include <gtk/gtk.h>

#include <chrono>
#include <optional>

#include "core/character/animator.h"
#include "core/character/glow.h"
#include "core/character/painter.h"
#include "platform/gtk/character_window.h"

namespace {

using namespace zuzu;
using namespace zuzu::character;

// Her box, as the page lays it out.
constexpr Rect kStartBox{200, 200, 84, 128};

// Nothing but her on an idle desk: awake, no popups, her box where the window is.
class Desk final : public Surroundings {
 public:
  explicit Desk(gtk::CharacterWindow& window) : window_(window) { window_.place(box_); }

  bool paused() const override { return false; }
  bool locked_with_secret() const override { return false; }
  bool reduced_motion() const override { return false; }
  bool popups_hidden() const override { return true; }
  bool dragging() const override { return false; }
  std::optional<Rect> box() const override { return box_; }
  std::optional<Rect> work_area() const override {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, static_cast<int>(box_.x),
                                                           static_cast<int>(box_.y));
    if (!monitor) return std::nullopt;
    GdkRectangle work;
    gdk_monitor_get_workarea(monitor, &work);
    return Rect{double(work.x), double(work.y), double(work.width), double(work.height)};
  }
  std::optional<Popup> popup() const override { return std::nullopt; }
  double move_by(double dx) override {
    const double from = box_.x;
    if (const auto area = work_area()) {
      box_.x = std::max(area->x, std::min(box_.x + dx, area->x + area->w - box_.w));
    }
    window_.place(box_);
    return box_.x - from;
  }
  void relayout() override {}

 private:
  gtk::CharacterWindow& window_;
  Rect box_ = kStartBox;
};

struct Floor {
  gtk::CharacterWindow window;
  Desk desk{window};
  Animator her{desk, [] {
                 using namespace std::chrono;
                 return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
               }};
  Painter painter;
};

gboolean tick(gpointer data) {
  auto* floor = static_cast<Floor*>(data);
  const int scale = floor->window.scale();
  const Shown shown = floor->her.tick();
  const GlowLook& look = glow_look(Scheme::dark, false, GlowMode::on);
  // her whole box with its glow, moved down by the bob
  if (const auto picture = floor->painter.update(shown, {}, look, scale)) {
    if (picture->image) {
      floor->window.present(*picture->image, 0, picture->dy);
    } else {
      floor->window.shift(0, picture->dy);
    }
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  Floor floor;
  gtk_window_set_title(floor.window.gtk_window(), "native-floor");
  g_signal_connect(floor.window.gtk_window(), "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  tick(&floor);
  floor.window.show();
  g_timeout_add(kTickMs, tick, &floor);
  gtk_main();
  return 0;
}
