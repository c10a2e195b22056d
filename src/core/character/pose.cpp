#include "core/character/pose.h"

namespace zuzu::character {

Pose pose(std::uint64_t t, Mood m, bool sleeping) {
  const bool odd = t % 2 == 1;
  if (sleeping) return {Face::sleep, Legs::stand, Arms::down, t % 20 < 10 ? 0 : 1};
  switch (m) {
    case Mood::talk:
      return {odd ? Face::happy : Face::neutral, Legs::stand, t % 4 < 2 ? Arms::up : Arms::down, 0};
    case Mood::happy:
      return {Face::happy, Legs::stand, Arms::up, t % 4 < 2 ? -1 : 0};
    case Mood::hype:
      return {Face::hype, odd ? Legs::walkA : Legs::walkB, Arms::up, odd ? -4 : 0};
    case Mood::alert:
      return {Face::hype, Legs::stand, Arms::left, odd ? -2 : 0};
    case Mood::sad:
      return {Face::sad, Legs::stand, Arms::down, 1};
    case Mood::rekt:
      return {Face::rekt, Legs::stand, Arms::down, 2};
    case Mood::idle:
      break;
  }
  // idle: the walk's first 16 ticks of each 110 step their legs; the rest blink and bob
  if (t % 110 < 16) return {Face::neutral, odd ? Legs::walkA : Legs::walkB, Arms::down, 0};
  const bool blink = t % 37 == 0 || t % 37 == 1;
  return {blink ? Face::blink : Face::neutral, Legs::stand, Arms::down, t % 12 < 6 ? 0 : 1};
}

}  // namespace zuzu::character
