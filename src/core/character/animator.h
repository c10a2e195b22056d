#pragma once
// Her life per 180 ms tick: the mood and its end, the pose, the idle walk on the screen and the
// facing, giving the frame to show and its bob. What she needs to know of the world (pause, lock,
// popups, where her box and its work area are) she asks through Surroundings, which the shell
// or a test provides; moving her box goes back through it too.
#include <cstdint>
#include <functional>
#include <optional>

#include "core/base/rect.h"
#include "core/character/frame.h"
#include "core/character/pose.h"

namespace zuzu::character {

inline constexpr int kTickMs = 180;
inline constexpr int kDefaultMoodMs = 2500;

enum class Side : std::uint8_t { above, below, left, right };

struct Popup {
  Side side{};
  Rect rect;
};

class Surroundings {
 public:
  virtual ~Surroundings() = default;
  [[nodiscard]] virtual bool paused() const = 0;
  // Locked with a secret set: she sleeps and wears the padlock.
  [[nodiscard]] virtual bool locked_with_secret() const = 0;
  [[nodiscard]] virtual bool reduced_motion() const = 0;
  // Neither the panel nor the bubble is showing.
  [[nodiscard]] virtual bool popups_hidden() const = 0;
  [[nodiscard]] virtual bool dragging() const = 0;
  // Her box and its screen's work area, in desktop pixels, once the layout knows them.
  [[nodiscard]] virtual std::optional<Rect> box() const = 0;
  [[nodiscard]] virtual std::optional<Rect> work_area() const = 0;
  // The showing popup's side and rectangle.
  [[nodiscard]] virtual std::optional<Popup> popup() const = 0;
  // Moves her box by dx, kept inside the work area; answers how far it really went.
  virtual double move_by(double dx) = 0;
  // A walking step moved her: the popups and hit shapes follow.
  virtual void relayout() = 0;
};

// What a tick shows: the frame and its vertical shift in canvas pixels (0 under reduced motion).
struct Shown {
  Frame frame;
  int dy = 0;

  friend bool operator==(const Shown&, const Shown&) = default;
};

enum class Facing : std::uint8_t { left, right };

class Animator {
 public:
  // `now` gives wall-clock milliseconds: mood ends and the facing's hold are measured with it.
  Animator(Surroundings& world, std::function<std::int64_t()> now);

  [[nodiscard]] Mood mood() const { return mood_; }
  [[nodiscard]] Facing facing() const { return facing_; }

  // Sets a mood for `ms`; "idle" ends any mood at once.
  void set_mood(Mood mood, std::int64_t ms = kDefaultMoodMs);

  // The bubble's talking face. It never cuts into a mood someone set on purpose: it shows only
  // while she would otherwise be idle, or is talking already.
  void talk(std::int64_t ms);

  // One animation step.
  Shown tick();

  // In how many steps her picture can change next: 1, except while she sleeps (paused or
  // locked), when only the slow bob moves her and she has turned the way she should. The shell
  // then lets that many steps pass in one wake-up; skip() counts the ones it did not show.
  [[nodiscard]] int steps_to_change() const;
  void skip(int steps) { t_ += static_cast<std::uint64_t>(steps); }

 private:
  int walk(std::uint64_t phase, bool allowed);
  [[nodiscard]] int choose_walk() const;
  [[nodiscard]] std::optional<Facing> wanted_facing(int step) const;
  void update_facing(int step);

  Surroundings& world_;
  std::function<std::int64_t()> now_;
  std::uint64_t t_ = 0;
  Mood mood_ = Mood::idle;
  std::int64_t mood_end_ = 0;
  Facing facing_ = Facing::left;
  std::optional<std::int64_t> facing_at_;  // none: she has never turned, so she may at once
  int walk_dir_ = 0;
  // How far the walk has taken her box from where it started (signed px), and the box's x after
  // the walk's last step: any other x means something else moved her.
  double away_ = 0;
  double walked_to_ = 0;
};

}  // namespace zuzu::character
