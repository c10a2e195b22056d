#include "core/character/animator.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zuzu::character {
namespace {

constexpr std::uint64_t kWalkPeriod = 110;  // ticks: one walk at most every 19.8 s
constexpr std::uint64_t kWalkOut = 8;       // ticks out, then as many back
constexpr double kWalkNeed = 24;            // px of room a walk needs on its side
constexpr double kWalkStep = 3;
constexpr std::int64_t kFacingHoldMs = 400;
constexpr std::uint64_t kSleepBob = 10;  // steps between the asleep bob's flips (pose.cpp)

int sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace

Animator::Animator(Surroundings& world, std::function<std::int64_t()> now)
    : world_(world), now_(std::move(now)) {}

void Animator::set_mood(Mood mood, std::int64_t ms) {
  mood_ = mood;
  mood_end_ = now_() + ms;
}

void Animator::talk(std::int64_t ms) {
  if (mood_ == Mood::idle || mood_ == Mood::talk || now_() >= mood_end_) set_mood(Mood::talk, ms);
}

Shown Animator::tick() {
  const std::uint64_t t = t_++;
  const bool locked = world_.locked_with_secret();
  const Pose p = pose(t, mood_, world_.paused() || locked);
  const bool walk_allowed = mood_ == Mood::idle && !world_.paused() && !locked &&
                            !world_.reduced_motion() && world_.popups_hidden() &&
                            !world_.dragging();
  const int step = walk(t % kWalkPeriod, walk_allowed);
  // she moves her legs in idle only while she really walks
  const Legs legs = mood_ == Mood::idle && step == 0 ? Legs::stand : p.legs;
  update_facing(step);
  const Shown shown{{p.face, legs, p.arms, facing_ == Facing::right, locked},
                    world_.reduced_motion() ? 0 : p.dy};
  if (mood_ != Mood::idle && now_() >= mood_end_) mood_ = Mood::idle;
  return shown;
}

int Animator::steps_to_change() const {
  if (!world_.paused() && !world_.locked_with_secret()) return 1;
  const std::optional<Facing> wanted = wanted_facing(0);
  if (wanted && *wanted != facing_) return 1;
  if (mood_ != Mood::idle) return 1;  // its end is measured on the clock, step by step
  // asleep the bob flips every kSleepBob steps: the next step shown is the next flip
  return static_cast<int>((kSleepBob - t_ % kSleepBob) % kSleepBob + 1);
}

// The walk goes back exactly as far as it came, whatever cut into it: a walk stopped by a bubble,
// the panel, a mood or a pause takes its remaining steps home once it may move again (before any
// new walk), and an outward step the work area blocked is not walked back. A walk starts only at
// phase 0: one that could not start there sits the round out. When something else moved the box
// (a drag, a screen change) its new place is home.
int Animator::walk(std::uint64_t phase, bool allowed) {
  const std::optional<Rect> box = world_.box();
  if (away_ != 0 && (!box || box->x != walked_to_)) {
    away_ = 0;
    walk_dir_ = 0;
  }
  if (phase == 0) walk_dir_ = allowed && away_ == 0 ? choose_walk() : 0;
  if (!allowed || !box) return 0;
  double dx = 0;
  if (phase < kWalkOut && walk_dir_ != 0) {
    dx = kWalkStep * walk_dir_;
  } else if (away_ != 0) {
    dx = -sign(away_) * std::min(kWalkStep, std::abs(away_));
  }
  if (dx == 0) return 0;
  const double moved = world_.move_by(dx);
  if (moved == 0) return 0;
  away_ += moved;
  // fractional spots: what is left after walking back is rounding, not distance
  if (std::abs(away_) < 0.01) away_ = 0;
  const std::optional<Rect> now_at = world_.box();
  walked_to_ = now_at ? now_at->x : 0;
  world_.relayout();
  return sign(moved);
}

int Animator::choose_walk() const {
  const std::optional<Rect> box = world_.box();
  const std::optional<Rect> area = world_.work_area();
  if (!box || !area) return 0;
  const double left = box->x - area->x;
  const double right = area->x + area->w - (box->x + box->w);
  if (right >= kWalkNeed && right >= left) return 1;
  if (left >= kWalkNeed) return -1;
  return 0;
}

std::optional<Facing> Animator::wanted_facing(int step) const {
  if (step != 0) return step > 0 ? Facing::right : Facing::left;
  const std::optional<Rect> box = world_.box();
  const std::optional<Popup> pop = world_.popup();
  if (pop && box) {
    if (pop->side == Side::left) return Facing::left;
    if (pop->side == Side::right) return Facing::right;
    // above or below: towards it when its centre is a quarter of her width off hers
    const double d = pop->rect.x + pop->rect.w / 2 - (box->x + box->w / 2);
    if (d > box->w / 4) return Facing::right;
    if (d < -box->w / 4) return Facing::left;
  }
  const std::optional<Rect> area = world_.work_area();
  if (!box || !area) return std::nullopt;
  // else towards the middle of her screen, with a band of 6 % of its width where she stays as is
  const double centre = area->x + area->w / 2;
  const double band = area->w * 0.06;
  const double mid = box->x + box->w / 2;
  if (mid < centre - band) return Facing::right;
  if (mid > centre + band) return Facing::left;
  return std::nullopt;
}

void Animator::update_facing(int step) {
  const std::optional<Facing> want = wanted_facing(step);
  if (!want || *want == facing_) return;
  const std::int64_t now = now_();
  if (step != 0 || !facing_at_ || now - *facing_at_ >= kFacingHoldMs) {
    facing_ = *want;
    facing_at_ = now;
  }
}

}  // namespace zuzu::character
