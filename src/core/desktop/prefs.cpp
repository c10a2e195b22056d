/*
 * Keeps the two switches in core.prefs and in prefs.json. Reading at start-up is lenient and falls
 * back to the defaults, while cmd_set_prefs is strict: it decodes the argument, requires an open
 * vault, replaces the value in memory, writes the file and only then applies the side effects.
 */
#include "core/desktop/prefs.h"

#include "core/alerts/alert_poller.h"
#include "core/desktop/config_file.h"

namespace zuzu {
namespace {

// The `prefs` argument's members, with the decoder's texts for what is missing or mistyped.
std::expected<Prefs, std::string> decode_prefs(const json& value) {
  Prefs prefs;
  // `clipboard` is checked first, so when both members are missing the error names that one.
  for (auto [key, field] : {std::pair{"clipboard", &prefs.clipboard}, {"calls", &prefs.calls}}) {
    auto it = value.find(key);
    if (it == value.end()) {
      return std::unexpected(
          invalid_args("set_prefs", "prefs", std::string("missing field `") + key + "`"));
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
  // With exceptions turned off, bad text yields a discarded value, which fails the object check
  // below.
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
  if (auto text = read_config_file(core, kPrefsFile)) prefs = parse_prefs(*text);
  core.prefs.update([&](Prefs& p) { p = prefs; });
}

Result cmd_set_prefs(Core& core, const Args& args) {
  auto wanted = decode_prefs(args.value("prefs"));
  if (!wanted) return std::unexpected(wanted.error());
  const bool open =
      core.lock_state.inspect([](const LockState& s) { return s.vault.has_value() && s.unlocked; });
  if (!open) return std::unexpected(std::string("E_LOCKED"));
  // Swapping and returning the old value in one update means the comparison below uses exactly the
  // value that was replaced.
  const Prefs old = core.prefs.update([&](Prefs& p) {
    Prefs before = p;
    p = *wanted;
    return before;
  });
  write_config_file(core, kPrefsFile, serialize_prefs(*wanted));
  // Runs whenever the new value is off, even if it was off before, so no remembered address
  // outlasts the switch.
  if (!wanted->clipboard) core.last_clipboard_address.update([](std::string& a) { a.clear(); });
  // The poller reads `calls` when it starts; it only runs while a device token is in memory.
  if (old.calls != wanted->calls) restart_alert_poller(core);
  return json{{"clipboard", wanted->clipboard}, {"calls", wanted->calls}};
}

}  // namespace zuzu
