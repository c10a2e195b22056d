#include "core/desktop/character_stage.h"

#include <algorithm>
#include <cmath>

#include "core/base/args.h"
#include "core/character/glow.h"
#include "core/desktop/config_file.h"
#include "core/desktop/menus.h"
#include "core/desktop/screens.h"

namespace zuzu {
namespace {

using character::Gesture;

constexpr std::string_view kCommand = "character";
// Where her box last stood, for the first frame of the next start.
constexpr std::string_view kSpotFile = "spot.json";
// The page's default spot: near the right edge of the work area, on its bottom.
constexpr double kDefaultRx = 0.97;

std::unexpected<std::string> refuse(std::string_view key, const json& value,
                                    std::string_view expected) {
  return std::unexpected(invalid_args(kCommand, key, invalid_type(value, expected)));
}

std::optional<Rect> read_rect(const json& v) {
  if (!v.is_object()) return std::nullopt;
  Rect r;
  for (auto [key, out] : {std::pair{"x", &r.x}, {"y", &r.y}, {"w", &r.w}, {"h", &r.h}}) {
    const auto it = v.find(key);
    if (it == v.end() || !it->is_number() || !std::isfinite(it->get<double>())) return std::nullopt;
    *out = it->get<double>();
  }
  return r;
}

constexpr std::pair<std::string_view, character::Side> kSides[] = {
    {"above", character::Side::above},
    {"below", character::Side::below},
    {"left", character::Side::left},
    {"right", character::Side::right},
};

std::optional<character::Popup> read_popup(const json& v) {
  if (!v.is_object() || !v.contains("side") || !v["side"].is_string()) return std::nullopt;
  const auto rect = read_rect(v.value("rect", json()));
  if (!rect) return std::nullopt;
  const std::string side = v["side"].get<std::string>();
  for (const auto& [name, value] : kSides) {
    if (name == side) return character::Popup{value, *rect};
  }
  return std::nullopt;
}

// A wish is checked whole before any of it applies: a bad member changes nothing.
std::expected<void, std::string> check(const json& w) {
  if (!w.is_object()) return std::unexpected(invalid_type(w, "a map"));
  for (const char* key : {"light", "reduced", "dragging", "popups"}) {
    if (w.contains(key) && !w[key].is_boolean()) return refuse(key, w[key], "a boolean");
  }
  for (const char* key : {"ms", "talk"}) {
    if (w.contains(key) && (!w[key].is_number() || !std::isfinite(w[key].get<double>()))) {
      return refuse(key, w[key], "f64");
    }
  }
  if (w.contains("mood") &&
      (!w["mood"].is_string() || !character::named<character::Mood>(w["mood"].get<std::string>()))) {
    return std::unexpected(invalid_args(kCommand, "mood", "unknown mood"));
  }
  if (w.contains("glow") && !w["glow"].is_string()) return refuse("glow", w["glow"], "a string");
  if (w.contains("outfit")) {
    if (!w["outfit"].is_object()) return refuse("outfit", w["outfit"], "a map");
    for (const auto& [slot, item] : w["outfit"].items()) {
      if (!item.is_string()) return refuse("outfit", item, "a string");
    }
  }
  for (const char* key : {"box", "work"}) {
    if (w.contains(key) && !read_rect(w[key])) return refuse(key, w[key], "a rectangle");
  }
  if (w.contains("at")) {
    const json& at = w["at"];
    const bool ok = at.is_object() && at.contains("x") && at.contains("y") && at["x"].is_number() &&
                    at["y"].is_number() && std::isfinite(at["x"].get<double>()) &&
                    std::isfinite(at["y"].get<double>());
    if (!ok) return refuse("at", at, "a point");
  }
  if (w.contains("popup") && !w["popup"].is_null() && !read_popup(w["popup"])) {
    return refuse("popup", w["popup"], "null or a side and a rectangle");
  }
  return {};
}

std::int64_t clamp_ms(double ms) { return static_cast<std::int64_t>(std::clamp(ms, 0.0, 86'400'000.0)); }

}  // namespace

CharacterStage::CharacterStage(Core& core, CharacterSurface& surface)
    : core_(core),
      surface_(surface),
      animator_(*this, [&core] { return static_cast<std::int64_t>(core.clock.wall_ms()); }) {}

std::expected<void, std::string> CharacterStage::apply(const json& w) {
  if (auto ok = check(w); !ok) return ok;
  set_pace(1);  // a wish may wake her picture (a popup to face, a mood that ends)
  if (w.contains("mood")) {
    const auto mood = *character::named<character::Mood>(w["mood"].get<std::string>());
    animator_.set_mood(mood, w.contains("ms") ? clamp_ms(w["ms"].get<double>())
                                              : character::kDefaultMoodMs);
  }
  if (w.contains("talk")) animator_.talk(clamp_ms(w["talk"].get<double>()));
  if (w.contains("outfit")) {
    character::Outfit outfit;
    for (const auto& [slot, item] : w["outfit"].items()) outfit[slot] = item.get<std::string>();
    outfit_ = std::move(outfit);
  }
  // "auto" would glow only over a dark background, which nothing here can see: it glows
  if (w.contains("glow")) glow_off_ = w["glow"].get<std::string>() == "off";
  if (w.contains("light")) light_ = w["light"].get<bool>();
  if (w.contains("reduced")) reduced_ = w["reduced"].get<bool>();
  if (w.contains("popups")) popups_ = w["popups"].get<bool>();
  if (w.contains("dragging")) {
    dragging_ = w["dragging"].get<bool>();
    // the drag is over: the glow shows the pointer as it is now
    if (!dragging_) hover(pointer_over_);
  }
  if (w.contains("box")) {
    box_ = read_rect(w["box"]);
    remember(*box_);
  }
  if (w.contains("work")) work_ = read_rect(w["work"]);
  if (w.contains("popup")) popup_ = w["popup"].is_null() ? std::nullopt : read_popup(w["popup"]);
  if (w.contains("at")) {
    at_x_ = w["at"]["x"].get<double>();
    at_y_ = w["at"]["y"].get<double>();
    surface_.place(Rect{at_x_, at_y_, character::kBoxWidth, character::kBoxHeight});
  }
  // what she wears or her glow changed: shown now, not at the next tick
  if (ticked_ && (w.contains("outfit") || w.contains("glow") || w.contains("light"))) paint();
  return {};
}

void CharacterStage::remember(const Rect& box) {
  const std::pair<long, long> corner{std::lround(box.x), std::lround(box.y)};
  if (remembered_ == corner) return;
  if (!remembered_) {
    // the first box told: written only when the file holds another
    const auto text = read_config_file(core_, kSpotFile);
    const json saved = text ? json::parse(*text, nullptr, false) : json();
    remembered_ = corner;
    if (saved.is_object() && saved.value("x", json()) == corner.first &&
        saved.value("y", json()) == corner.second) {
      return;
    }
  }
  remembered_ = corner;
  write_config_file(core_, kSpotFile, json{{"x", corner.first}, {"y", corner.second}}.dump());
}

void CharacterStage::show_early() {
  Window* window = core_.platform.window;
  if (!window || !core_.platform.monitors) return;
  const json screens = screen_records(core_.platform.monitors->list());
  std::optional<Rect> work;  // the primary screen's, else the first's
  std::vector<Rect> areas;
  for (const json& s : screens) {
    const auto area = read_rect(s.value("work", json()));
    if (!area || area->w < character::kBoxWidth || area->h < character::kBoxHeight) continue;
    areas.push_back(*area);
    if (!work || s.value("primary", false)) work = area;
  }
  if (!work) return;
  Rect box{work->x + kDefaultRx * (work->w - character::kBoxWidth),
           work->y + work->h - character::kBoxHeight, character::kBoxWidth, character::kBoxHeight};
  const auto text = read_config_file(core_, kSpotFile);
  const json saved = text ? json::parse(*text, nullptr, false) : json();
  if (saved.is_object() && saved.value("x", json()).is_number() &&
      saved.value("y", json()).is_number()) {
    const Rect last{saved["x"].get<double>(), saved["y"].get<double>(), character::kBoxWidth,
                    character::kBoxHeight};
    // only where she stands whole on a screen's work area still
    for (const Rect& a : areas) {
      if (last.x >= a.x && last.y >= a.y && last.x + last.w <= a.x + a.w &&
          last.y + last.h <= a.y + a.h) {
        box = last;
        break;
      }
    }
  }
  window->set_rect(Rect{std::round(box.x), std::round(box.y), box.w, box.h});
  surface_.place(Rect{0, 0, character::kBoxWidth, character::kBoxHeight});
  tick();
  window->show();
}

bool CharacterStage::paused() const { return core_.paused.load(); }

bool CharacterStage::locked_with_secret() const {
  return core_.lock_state.inspect([](const LockState& s) {
    // no vault yet: a secret is still to be set, unless the store could not be read at all
    return s.vault ? !s.unlocked : s.store_unavailable;
  });
}

void CharacterStage::tick() {
  // the steps the shell let pass in this wake-up: only the last one can show anything new
  animator_.skip(pace_ - 1);
  shown_ = animator_.tick();
  set_pace(animator_.steps_to_change());
  ticked_ = true;
  paint();
}

void CharacterStage::set_pace(int steps) {
  if (steps == pace_) return;
  pace_ = steps;
  surface_.pace(steps);
}

void CharacterStage::refresh() {
  set_pace(1);  // awake again, or asleep: her next step comes at the usual pace either way
  if (!ticked_) return;
  const bool locked = locked_with_secret();
  if (shown_.frame.padlock == locked) return;
  shown_.frame.padlock = locked;
  paint();
}

void CharacterStage::paint() {
  using character::GlowMode, character::Scheme;
  const character::GlowLook& look = character::glow_look(
      light_ ? Scheme::light : Scheme::dark, hovered_, glow_off_ ? GlowMode::off : GlowMode::on);
  const auto picture = painter_.update(shown_, outfit_, look, surface_.scale());
  if (!picture) return;
  // the picture is her whole box with its glow; the bob moves it down
  if (picture->image) {
    surface_.present(*picture->image, 0, picture->dy);
  } else {
    surface_.shift(0, picture->dy);
  }
}

double CharacterStage::move_by(double dx) {
  if (!box_) return 0;
  const double from = box_->x;
  double x = from + dx;
  if (work_) x = std::max(work_->x, std::min(x, work_->x + work_->w - box_->w));
  box_->x = x;
  return x - from;
}

void CharacterStage::relayout() {
  if (!box_) return;
  // Only a box with no popup walks, so the window is her box alone: it follows her, its
  // size kept. The page asks where she went when it next places a popup (character_box).
  if (Window* window = core_.platform.window) {
    const WindowPosition pos = window->position();
    const double scale = pos.scale > 0 ? pos.scale : 1;
    window->set_rect(Rect{std::round(box_->x) - at_x_, std::round(box_->y) - at_y_,
                          pos.w / scale, pos.h / scale});
  }
}

std::optional<std::pair<double, double>> CharacterStage::box_corner() const {
  if (!box_) return std::nullopt;
  return std::pair{box_->x, box_->y};
}

Gesture CharacterStage::press(character::Button button, double x, double y) {
  const Gesture g = gestures_.press(button, x, y);
  act(g);
  return g;
}

Gesture CharacterStage::move(double x, double y) {
  const Gesture g = gestures_.move(x, y);
  act(g);
  return g;
}

Gesture CharacterStage::release(character::Button button) {
  const Gesture g = gestures_.release(button, static_cast<std::int64_t>(core_.clock.mono_ms()));
  act(g);
  return g;
}

void CharacterStage::due() {
  act(gestures_.due(static_cast<std::int64_t>(core_.clock.mono_ms())));
}

std::optional<std::int64_t> CharacterStage::due_in() const {
  const auto at = gestures_.next_due();
  if (!at) return std::nullopt;
  return std::max<std::int64_t>(0, *at - static_cast<std::int64_t>(core_.clock.mono_ms()));
}

void CharacterStage::act(Gesture g) {
  switch (g) {
    case Gesture::none:
      return;
    case Gesture::menu:
      show_quick_menu(core_);
      return;
    case Gesture::drag:
      // the hover holds till the drop: the window manager drags her through crossings
      dragging_ = true;
      core_.emit("character", json{{"do", "drag"}});
      return;
    case Gesture::click:
      core_.emit("character", json{{"do", "click"}});
      return;
    case Gesture::double_click:
      core_.emit("character", json{{"do", "chat"}});
      return;
  }
}

void CharacterStage::hover(bool over) {
  pointer_over_ = over;
  if (dragging_ || hovered_ == over) return;
  hovered_ = over;
  if (ticked_) paint();
}

Result cmd_character(Core& core, const Args& args) {
  CharacterControl* stage = core.character.load();
  if (!stage) return nullptr;
  if (auto ok = stage->apply(args.value("set")); !ok) return std::unexpected(ok.error());
  return nullptr;
}

Result cmd_character_box(Core& core, const Args&) {
  const CharacterControl* stage = core.character.load();
  const auto corner = stage ? stage->box_corner() : std::nullopt;
  if (!corner) return nullptr;
  return json{{"x", corner->first}, {"y", corner->second}};
}

}  // namespace zuzu
