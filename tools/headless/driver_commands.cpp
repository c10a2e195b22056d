#include "tools/headless/driver_commands.h"

#include <functional>
#include <map>

#include "core/desktop/menus.h"

namespace zuzu::headless {
namespace {

using Handler = std::function<std::expected<json, std::string>(Driver&, const json&)>;

std::expected<std::uint64_t, std::string> ms_arg(const json& args) {
  if (!args.contains("ms") || !args["ms"].is_number_unsigned()) {
    return std::unexpected(std::string("ms must be a whole number of milliseconds"));
  }
  return args["ms"].get<std::uint64_t>();
}

std::expected<json, std::string> need_manual(Driver& d) {
  if (!d.clock) return std::unexpected(std::string("start the driver with --manual-clock"));
  return nullptr;
}

json menu_items(const std::vector<MenuItem>& items) {
  json list = json::array();
  for (const auto& item : items) {
    if (item.id.empty()) {
      list.push_back({{"separator", true}});
      continue;
    }
    json entry = {{"id", item.id}, {"text", item.text}, {"enabled", item.enabled}};
    if (!item.accelerator.empty()) entry["accelerator"] = item.accelerator;
    list.push_back(entry);
  }
  return list;
}

const std::map<std::string, Handler>& handlers() {
  static const std::map<std::string, Handler> table = {
      {"driver.clock.advance",
       [](Driver& d, const json& args) -> std::expected<json, std::string> {
         if (auto ok = need_manual(d); !ok) return ok;
         auto ms = ms_arg(args);
         if (!ms) return std::unexpected(ms.error());
         d.clock->advance(*ms);
         return nullptr;
       }},
      {"driver.clock.jump",
       [](Driver& d, const json& args) -> std::expected<json, std::string> {
         if (auto ok = need_manual(d); !ok) return ok;
         auto ms = ms_arg(args);
         if (!ms) return std::unexpected(ms.error());
         d.clock->jump(*ms);
         return nullptr;
       }},
      {"driver.clock.back",
       [](Driver& d, const json& args) -> std::expected<json, std::string> {
         if (auto ok = need_manual(d); !ok) return ok;
         auto ms = ms_arg(args);
         if (!ms) return std::unexpected(ms.error());
         d.clock->set_back(*ms);
         return nullptr;
       }},
      {"driver.clipboard.set",
       [](Driver& d, const json& args) -> std::expected<json, std::string> {
         const json text = args.value("text", json());
         if (!text.is_null() && !text.is_string()) {
           return std::unexpected(std::string("text must be a string or null"));
         }
         d.fake.set_clipboard(text.is_null() ? std::nullopt
                                             : std::optional(text.get<std::string>()));
         return nullptr;
       }},
      {"driver.dialogs.answer",
       [](Driver& d, const json& args) -> std::expected<json, std::string> {
         const json answers = args.value("answers", json::array());
         std::vector<bool> list;
         for (const auto& a : answers) {
           if (!a.is_boolean()) return std::unexpected(std::string("answers must be booleans"));
           list.push_back(a.get<bool>());
         }
         d.fake.queue_answers(list);
         return nullptr;
       }},
      {"driver.dialogs.hold",
       [](Driver& d, const json& args) -> std::expected<json, std::string> {
         const json hold = args.value("hold", json());
         if (!hold.is_boolean()) return std::unexpected(std::string("hold must be a boolean"));
         d.fake.hold_dialogs(hold.get<bool>());
         return nullptr;
       }},
      {"driver.dialogs.seen",
       [](Driver& d, const json&) -> std::expected<json, std::string> {
         json list = json::array();
         for (const auto& seen : d.fake.dialogs_seen()) {
           list.push_back(
               {{"title", seen.title}, {"message", seen.message}, {"buttons", seen.buttons}});
         }
         return list;
       }},
      {"driver.notifications",
       [](Driver& d, const json&) -> std::expected<json, std::string> {
         json list = json::array();
         for (const auto& n : d.fake.notifications()) {
           list.push_back({{"title", n.title}, {"body", n.body}});
         }
         return list;
       }},
      {"driver.window.set",
       [](Driver& d, const json& args) -> std::expected<json, std::string> {
         if (!args.contains("visible") || !args["visible"].is_boolean()) {
           return std::unexpected(std::string("visible must be a boolean"));
         }
         d.fake.set_visible(args["visible"].get<bool>());
         return nullptr;
       }},
      {"driver.window",
       [](Driver& d, const json&) -> std::expected<json, std::string> {
         const auto pos = d.fake.position();
         return json{{"visible", d.fake.visible()},
                     {"x", pos.x},
                     {"y", pos.y},
                     {"w", pos.w},
                     {"h", pos.h}};
       }},
      {"driver.opened",
       [](Driver& d, const json&) -> std::expected<json, std::string> {
         return json(d.fake.opened());
       }},
      {"driver.store",
       [](Driver& d, const json&) -> std::expected<json, std::string> {
         json object = json::object();
         for (const auto& [key, value] : d.fake.entries()) object[key] = value;
         return object;
       }},
      {"driver.store.up",
       [](Driver& d, const json&) -> std::expected<json, std::string> {
         d.fake.set_store_down(false);
         return nullptr;
       }},
      {"driver.menu.click",
       [](Driver& d, const json& args) -> std::expected<json, std::string> {
         if (!args.contains("id") || !args["id"].is_string()) {
           return std::unexpected(std::string("id must be a string"));
         }
         handle_menu_event(d.core, args["id"].get<std::string>());
         return nullptr;
       }},
      {"driver.menu",
       [](Driver& d, const json&) -> std::expected<json, std::string> {
         return json{{"tray", menu_items(d.fake.tray())},
                     {"quick", menu_items(d.fake.quick_menu())}};
       }},
  };
  return table;
}

}  // namespace

std::expected<json, std::string> run_driver_command(Driver& driver, const std::string& name,
                                                    const json& args) {
  auto it = handlers().find(name);
  if (it == handlers().end()) return std::unexpected("driver command " + name + " not found");
  return it->second(driver, args);
}

}  // namespace zuzu::headless
