#pragma once
// Her life on the desktop, drawn by the shell rather than the page: the 180 ms tick, what she
// wears and how she glows, the idle walk moving her window, and the pointer on her. The page
// tells it on change what only the page knows (a mood for a time, the bubble's talk, the outfit,
// the glow mode and scheme, where her box and an open popup sit); her lock and pause it reads
// from the core itself. UI thread only.
#include <cstdint>
#include <optional>

#include "core/base/core.h"
#include "core/base/dispatch.h"
#include "core/character/animator.h"
#include "core/character/gestures.h"
#include "core/character/painter.h"

namespace zuzu {

class CharacterStage final : public CharacterControl, private character::Surroundings {
 public:
  CharacterStage(Core& core, CharacterSurface& surface);

  // The `character` command's object; each member present changes that one thing:
  // "mood" (a mood name) with "ms", "talk" (ms), "outfit" (slot → item), "glow"
  // ("always", "auto", "off"), "light", "reduced", "dragging", "popups" (booleans),
  // "box" and "work" (desktop rectangles), "at" (her box's corner in the window) and
  // "popup" (null, or its "side" and "rect").
  [[nodiscard]] std::expected<void, std::string> apply(const json& wishes) override;
  [[nodiscard]] std::optional<std::pair<double, double>> box_corner() const override;

  // Shows her window at start, before the page has loaded: at the box she last stood in when it
  // is still on a screen, else at the default spot of the primary screen. The page places her
  // exactly once it has laid itself out.
  void show_early();

  // Her next animation step; the shell calls it every character::kTickMs times the pace it was
  // last told (CharacterSurface::pace).
  void tick();
  // Her lock or pause changed: the padlock comes or goes now, not at the next step, and her
  // steps come at the usual pace again until she settles.
  void refresh();

  // The pointer on her, in screen pixels. A drag is told to the page, which takes the bubble
  // away first and then hands the window to the window manager (the window must have its new
  // size before the window manager takes it).
  character::Gesture press(character::Button button, double x, double y);
  character::Gesture move(double x, double y);
  character::Gesture release(character::Button button);
  // A click that waited for a second one; due_in() says in how many milliseconds to call it.
  void due();
  [[nodiscard]] std::optional<std::int64_t> due_in() const;
  // The pointer came onto her or left her.
  void hover(bool over);

  [[nodiscard]] const character::Animator& animator() const { return animator_; }
  [[nodiscard]] const character::Shown& shown() const { return shown_; }
  [[nodiscard]] bool hovered() const { return hovered_; }

 private:
  // Surroundings
  [[nodiscard]] bool paused() const override;
  [[nodiscard]] bool locked_with_secret() const override;
  [[nodiscard]] bool reduced_motion() const override { return reduced_; }
  [[nodiscard]] bool popups_hidden() const override { return !popups_; }
  [[nodiscard]] bool dragging() const override { return dragging_; }
  [[nodiscard]] std::optional<Rect> box() const override { return box_; }
  [[nodiscard]] std::optional<Rect> work_area() const override { return work_; }
  [[nodiscard]] std::optional<character::Popup> popup() const override { return popup_; }
  double move_by(double dx) override;
  void relayout() override;

  void act(character::Gesture gesture);
  void set_pace(int steps);
  void remember(const Rect& box);
  void paint();

  Core& core_;
  CharacterSurface& surface_;
  character::Animator animator_;
  character::Painter painter_;
  character::Gestures gestures_;
  character::Shown shown_;
  character::Outfit outfit_;
  std::optional<Rect> box_, work_;
  std::optional<character::Popup> popup_;
  // her box's corner in the window, in the window's logical pixels
  double at_x_ = 0, at_y_ = 0;
  bool popups_ = false;
  bool reduced_ = false;
  bool dragging_ = false;
  bool hovered_ = false;  // what the glow shows: held as it was while a drag runs
  bool pointer_over_ = false;
  bool glow_off_ = false;
  bool light_ = false;
  bool ticked_ = false;
  int pace_ = 1;  // animation steps per tick(), as last told to the surface
  std::optional<std::pair<long, long>> remembered_;  // the box's corner last written
};

// `character` {"set": wishes}: hands the page's wishes to her stage. Without one (a shell where
// the page still draws her, the headless driver) there is nothing to tell, and nothing fails.
Result cmd_character(Core& core, const Args& args);
// `character_box`: where her walk has taken her box, {"x", "y"}, or null before she has one. The
// page asks before it places a popup beside her: her steps come several a second while she
// walks, and telling the page of each one would wake the web engine as often.
Result cmd_character_box(Core& core, const Args& args);

}  // namespace zuzu
