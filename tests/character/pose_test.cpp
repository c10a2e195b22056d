// The pose per tick: each mood's face, legs, arms and bob, sleep over every mood, and the idle
// round of 110 ticks (16 walking, then blinks every 37 and a bob every 12).
#include <gtest/gtest.h>

#include "core/character/pose.h"

namespace zuzu::character {
namespace {

struct Case {
  std::uint64_t t;
  Mood mood;
  bool sleeping;
  Pose want;
};

TEST(Pose, FollowsTheTableAtItsEdges) {
  using enum Face;
  using enum Legs;
  using enum Arms;
  const Case cases[] = {
      // sleep bobs 1 px for the second half of every 20 ticks, whatever the mood
      {9, Mood::idle, true, {sleep, stand, down, 0}},
      {10, Mood::idle, true, {sleep, stand, down, 1}},
      {19, Mood::hype, true, {sleep, stand, down, 1}},
      {20, Mood::rekt, true, {sleep, stand, down, 0}},
      {1, Mood::talk, true, {sleep, stand, down, 0}},
      // talk: the mouth every tick, the arms every two
      {0, Mood::talk, false, {neutral, stand, up, 0}},
      {1, Mood::talk, false, {happy, stand, up, 0}},
      {2, Mood::talk, false, {neutral, stand, down, 0}},
      {3, Mood::talk, false, {happy, stand, down, 0}},
      {1, Mood::happy, false, {happy, stand, up, -1}},
      {2, Mood::happy, false, {happy, stand, up, 0}},
      {1, Mood::hype, false, {hype, walkA, up, -4}},
      {2, Mood::hype, false, {hype, walkB, up, 0}},
      {1, Mood::alert, false, {hype, stand, left, -2}},
      {2, Mood::alert, false, {hype, stand, left, 0}},
      {5, Mood::sad, false, {sad, stand, down, 1}},
      {5, Mood::rekt, false, {rekt, stand, down, 2}},
      // idle: the walk's legs for phases 0..15, even ticks walkB
      {0, Mood::idle, false, {neutral, walkB, down, 0}},
      {15, Mood::idle, false, {neutral, walkA, down, 0}},
      {16, Mood::idle, false, {neutral, stand, down, 0}},
      {17, Mood::idle, false, {neutral, stand, down, 0}},
      {18, Mood::idle, false, {neutral, stand, down, 1}},
      // blinks on t mod 37 of 0 and 1, but not inside the walk's phases
      {37, Mood::idle, false, {blink, stand, down, 0}},
      {38, Mood::idle, false, {blink, stand, down, 0}},
      {39, Mood::idle, false, {neutral, stand, down, 0}},
      {111, Mood::idle, false, {neutral, walkA, down, 0}},
      {125, Mood::idle, false, {neutral, walkA, down, 0}},
      {126, Mood::idle, false, {neutral, stand, down, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pose(c.t, c.mood, c.sleeping), c.want)
        << "t " << c.t << ", " << name_of(c.mood) << (c.sleeping ? ", asleep" : "");
  }
}

TEST(Pose, MoodsByName) {
  EXPECT_EQ(named<Mood>("alert"), Mood::alert);
  EXPECT_EQ(named<Mood>("Idle"), std::nullopt);
  EXPECT_EQ(name_of(Mood::rekt), "rekt");
}

}  // namespace
}  // namespace zuzu::character
