// Her tick against the page's own, line by line: golden/ticks.json holds scripted worlds (a walk
// each way and where it cannot go, moods, sleep, popups, a drag, a screen change) and what the
// page's Character showed and did on every tick of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/character/animator.h"

namespace zuzu::character {
namespace {

Rect rect(const json& box) {
  return {box[0].get<double>(), box[1].get<double>(), box[2].get<double>(), box[3].get<double>()};
}

// The page's scripted world, as web/tests/golden/frames.ts keeps it.
class World : public Surroundings {
 public:
  bool paused_ = false, locked_ = false, reduced_ = false, popups_hidden_ = true, dragging_ = false;
  Rect box_, area_;
  std::optional<Popup> popup_;
  int relayouts = 0;

  void set(const json& changes) {
    auto flag = [&](const char* key, bool& into) {
      if (changes.contains(key)) into = changes[key].get<bool>();
    };
    flag("paused", paused_);
    flag("locked", locked_);
    flag("reduced", reduced_);
    flag("popupsHidden", popups_hidden_);
    flag("dragging", dragging_);
    if (changes.contains("box")) box_ = rect(changes["box"]);
    if (changes.contains("area")) area_ = rect(changes["area"]);
  }

  bool paused() const override { return paused_; }
  bool locked_with_secret() const override { return locked_; }
  bool reduced_motion() const override { return reduced_; }
  bool popups_hidden() const override { return popups_hidden_; }
  bool dragging() const override { return dragging_; }
  std::optional<Rect> box() const override { return box_; }
  std::optional<Rect> work_area() const override { return area_; }
  std::optional<Popup> popup() const override { return popup_; }
  double move_by(double dx) override {
    const double from = box_.x;
    box_.x = std::max(area_.x, std::min(box_.x + dx, area_.x + area_.w - box_.w));
    return box_.x - from;
  }
  void relayout() override { ++relayouts; }
};

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

struct Scenario {
  json script;
  std::vector<std::string> trace;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.script["name"].get<std::string>(); }

json golden_ticks() {
  std::ifstream in(std::string(ZUZU_GOLDEN_DIR) + "/ticks.json");
  return json::parse(in, nullptr, false);  // read before the tests: no exception here
}

std::vector<Scenario> scenarios() {
  std::vector<Scenario> list;
  const json all = golden_ticks();
  if (!all.is_array()) return list;
  for (const json& entry : all) {
    list.push_back({entry["scenario"], entry["trace"].get<std::vector<std::string>>()});
  }
  return list;
}

class PageTicks : public ::testing::TestWithParam<Scenario> {};

TEST_P(PageTicks, ShowAndMoveAsThePageDid) {
  const json& script = GetParam().script;
  const auto& trace = GetParam().trace;
  World world;
  world.set(script["world"]);
  std::int64_t now = 1'000'000;
  Animator her(world, [&] { return now; });
  const int ticks = script["ticks"].get<int>();
  ASSERT_EQ(trace.size(), static_cast<std::size_t>(ticks));
  int wrong = 0;
  for (int t = 0; t < ticks; ++t) {
    for (const json& ev : script["events"]) {
      if (ev["at"].get<int>() != t) continue;
      if (ev.contains("set")) world.set(ev["set"]);
      if (ev.contains("popup")) {
        if (ev["popup"].is_null()) {
          world.popup_.reset();
        } else {
          const auto side = ev["popup"]["side"].get<std::string>();
          world.popup_ = Popup{side == "left"    ? Side::left
                               : side == "right" ? Side::right
                               : side == "above" ? Side::above
                                                 : Side::below,
                               rect(ev["popup"]["rect"])};
        }
      }
      if (ev.contains("mood")) {
        her.set_mood(named<Mood>(ev["mood"][0].get<std::string>()).value(),
                     ev["mood"][1].get<int>());
      }
      if (ev.contains("talk")) her.talk(ev["talk"].get<int>());
    }
    const Shown shown = her.tick();
    const std::string line =
        std::string(name_of(shown.frame.face)) + " " + std::string(name_of(shown.frame.legs)) + " " +
        std::string(name_of(shown.frame.arms)) + " " + (shown.frame.mirrored ? "right" : "left") +
        " " + (shown.frame.padlock ? "padlock" : "-") + " " + std::to_string(shown.dy) + " " +
        number(world.box_.x) + " " + std::to_string(world.relayouts);
    if (line != trace[t] && wrong++ < 3) {
      ADD_FAILURE() << script["name"].get<std::string>() << ", tick " << t << ": " << line
                    << "\n  the page: " << trace[t];
    }
    now += kTickMs;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(PageTicks, TheTracesAreThere) { EXPECT_FALSE(scenarios().empty()); }

INSTANTIATE_TEST_SUITE_P(Page, PageTicks, ::testing::ValuesIn(scenarios()), [](const auto& info) {
  std::string name = info.param.script["name"].template get<std::string>();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

}  // namespace
}  // namespace zuzu::character
