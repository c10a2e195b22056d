#include "core/desktop/desktop_prefs.h"

#include <memory>

#include "core/desktop/config_file.h"

namespace zuzu {
namespace {

constexpr const char* kNoLoginStart = "Starting at login isn't available on this system";

struct Wanted {
  bool autostart = false;
  bool hide_fullscreen = true;
};

std::expected<Wanted, std::string> decode(const json& value) {
  Wanted wanted;
  for (auto [key, field] :
       {std::pair{"autostart", &wanted.autostart}, {"hideFullscreen", &wanted.hide_fullscreen}}) {
    auto it = value.find(key);
    if (it == value.end()) {
      return std::unexpected(
          invalid_args("set_desktop_prefs", "prefs", std::string("missing field `") + key + "`"));
    }
    if (!it->is_boolean()) {
      return std::unexpected(
          invalid_args("set_desktop_prefs", "prefs", invalid_type(*it, "a boolean")));
    }
    *field = it->get<bool>();
  }
  return wanted;
}

json current(Core& core) {
  const bool autostart = core.platform.login_start && core.platform.login_start->enabled();
  return json{{"autostart", autostart},
              {"hideFullscreen", core.desktop_prefs.read().hide_fullscreen}};
}

}  // namespace

DesktopPrefs parse_desktop_prefs(std::string_view text) {
  const json doc = json::parse(text, nullptr, false);
  if (!doc.is_object()) return {};
  auto hide = doc.find("hideFullscreen");
  if (hide == doc.end() || !hide->is_boolean()) return {};
  return DesktopPrefs{hide->get<bool>()};
}

std::string serialize_desktop_prefs(const DesktopPrefs& prefs) {
  return std::string("{\"hideFullscreen\":") + (prefs.hide_fullscreen ? "true" : "false") + "}";
}

void start_desktop_prefs(Core& core) {
  DesktopPrefs prefs;
  if (auto text = read_config_file(core, kDesktopPrefsFile)) prefs = parse_desktop_prefs(*text);
  core.desktop_prefs.update([&](DesktopPrefs& p) { p = prefs; });
  if (!core.platform.fullscreen) return;
  // The watch outlives no core: it holds only a weak reference.
  std::weak_ptr<Core> weak = core.weak_from_this();
  core.platform.fullscreen->watch([weak](bool fullscreen) {
    auto core = weak.lock();
    if (!core || core->stopping) return;
    core->fullscreen_active = fullscreen;
    core->shown_over_fullscreen = false;
    apply_out_of_the_way(*core);
  });
}

void apply_out_of_the_way(Core& core) {
  if (!core.platform.window) return;
  const bool away = core.fullscreen_active.load() && !core.shown_over_fullscreen.load() &&
                    core.desktop_prefs.read().hide_fullscreen;
  core.platform.window->set_away(away);
  // The toggle says what choosing it does, and while she is away it brings her.
  if (core.platform.menus) {
    core.platform.menus->set_tray_text(
        "toggle", away || core.hidden_by_user.load() ? "Show Zuzu" : "Hide Zuzu");
  }
}

Result cmd_desktop_prefs(Core& core, const Args&) {
  return current(core);
}

Result cmd_set_desktop_prefs(Core& core, const Args& args) {
  auto wanted = decode(args.value("prefs"));
  if (!wanted) return std::unexpected(wanted.error());
  // The entry on disk is the record: compare with it, so a box drawn before the user removed the
  // entry by hand does not bring it back when the other choice changes.
  LoginStart* login = core.platform.login_start;
  const bool autostart = login && login->enabled();
  if (wanted->autostart != autostart) {
    if (!login) return std::unexpected(std::string(kNoLoginStart));
    if (auto set = login->set_enabled(wanted->autostart); !set) {
      return std::unexpected(set.error());
    }
  }
  const bool changed = core.desktop_prefs.update([&](DesktopPrefs& p) {
    const bool differs = p.hide_fullscreen != wanted->hide_fullscreen;
    p.hide_fullscreen = wanted->hide_fullscreen;
    return differs;
  });
  if (changed) {
    write_config_file(core, kDesktopPrefsFile,
                      serialize_desktop_prefs(DesktopPrefs{wanted->hide_fullscreen}));
    apply_out_of_the_way(core);
  }
  return current(core);
}

}  // namespace zuzu
