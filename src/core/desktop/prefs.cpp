#include "core/desktop/prefs.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "core/alerts/alert_poller.h"

namespace zuzu {
namespace {

std::filesystem::path prefs_path(const Core& core) {
  return std::filesystem::path(core.options.config_dir) / kPrefsFile;
}

// Written beside the old file and renamed over it, so a crash mid-write never leaves half a file.
void write_prefs(const Core& core, const Prefs& prefs) {
  if (core.options.config_dir.empty()) return;
  std::error_code ec;
  const auto path = prefs_path(core);
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return;
  auto temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out << serialize_prefs(prefs);
    out.flush();
    if (!out) {
      out.close();
      std::filesystem::remove(temp, ec);
      return;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) std::filesystem::remove(temp, ec);
}

// The `prefs` argument's members, with the decoder's texts for what is missing or mistyped.
std::expected<Prefs, std::string> decode_prefs(const json& value) {
  Prefs prefs;
  for (auto [key, field] : {std::pair{"clipboard", &prefs.clipboard}, {"calls", &prefs.calls}}) {
    auto it = value.find(key);
    if (it == value.end()) {
      return std::unexpected(invalid_args("set_prefs", "prefs",
                                          std::string("missing field `") + key + "`"));
    }
    if (!it->is_boolean()) {
      return std::unexpected(invalid_args("set_prefs", "prefs", invalid_type(*it, "a boolean")));
    }
    *field = it->get<bool>();
  }
  return prefs;
}

}  // namespace

Prefs parse_prefs(std::string_view text) {
  const json doc = json::parse(text, nullptr, false);
  if (!doc.is_object()) return {};
  auto clipboard = doc.find("clipboard");
  auto calls = doc.find("calls");
  if (clipboard == doc.end() || calls == doc.end()) return {};
  if (!clipboard->is_boolean() || !calls->is_boolean()) return {};
  return Prefs{clipboard->get<bool>(), calls->get<bool>()};
}

std::string serialize_prefs(const Prefs& prefs) {
  return std::string("{\"clipboard\":") + (prefs.clipboard ? "true" : "false") +
         ",\"calls\":" + (prefs.calls ? "true" : "false") + "}";
}

void load_prefs(Core& core) {
  Prefs prefs;
  if (!core.options.config_dir.empty()) {
    std::ifstream in(prefs_path(core), std::ios::binary);
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      prefs = parse_prefs(text.str());
    }
  }
  core.prefs.update([&](Prefs& p) { p = prefs; });
}

Result cmd_set_prefs(Core& core, const Args& args) {
  auto wanted = decode_prefs(args.value("prefs"));
  if (!wanted) return std::unexpected(wanted.error());
  const bool open = core.lock_state.inspect(
      [](const LockState& s) { return s.vault.has_value() && s.unlocked; });
  if (!open) return std::unexpected(std::string("E_LOCKED"));
  const Prefs old = core.prefs.update([&](Prefs& p) {
    Prefs before = p;
    p = *wanted;
    return before;
  });
  write_prefs(core, *wanted);
  if (!wanted->clipboard) core.last_clipboard_address.update([](std::string& a) { a.clear(); });
  // The poller reads `calls` when it starts; it only runs while a device token is in memory.
  if (old.calls != wanted->calls) restart_alert_poller(core);
  return json{{"clipboard", wanted->clipboard}, {"calls", wanted->calls}};
}

}  // namespace zuzu
