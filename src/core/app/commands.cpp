#include "core/app/commands.h"

#include "core/app/startup.h"
#include "core/app/status.h"
#include "core/base/core.h"
#include "core/desktop/character_stage.h"
#include "core/desktop/explorer_links.h"
#include "core/desktop/menus.h"
#include "core/desktop/pause.h"
#include "core/desktop/placement.h"
#include "core/desktop/desktop_prefs.h"
#include "core/desktop/prefs.h"
#include "core/desktop/screens.h"
#include "core/lock/lock_manager.h"
#include "core/service/chat_relay.h"
#include "core/service/linking.h"
#include "core/service/market.h"
#include "core/service/proposals.h"
#include "core/shared/wallet_session.h"
#include "core/wallet/step_up.h"
#include "core/wallet/wallet_commands.h"

namespace zuzu {

const std::vector<Command>& command_table() {
  using enum ArgKind;
  static const std::vector<Command> table = {
      {"status", Runs::ui, {}, cmd_status},
      {"ready", Runs::ui, {}, cmd_ready},
      {"link_start", Runs::async, {}, cmd_link_start},
      {"link_cancel", Runs::ui, {}, cmd_link_cancel},
      {"unlink", Runs::async, {}, cmd_unlink},
      {"chat", Runs::async, {{"messages", list}, {"focus", any_or_null}}, cmd_chat},
      {"positions", Runs::async, {}, cmd_positions},
      {"set_hold", Runs::async, {{"tokenAddress", text}, {"mode", text}, {"warned", boolean}}, cmd_set_hold},
      {"where_is", Runs::async, {{"tokenAddress", text}}, cmd_where_is},
      {"scan", Runs::async, {{"chain", text}, {"tokenAddress", text}}, cmd_scan},
      {"clipboard_check", Runs::ui, {}, cmd_clipboard_check},
      {"lock_state", Runs::ui, {}, cmd_lock_state},
      {"lock_setup", Runs::async, {{"secret", text}, {"touchId", boolean}}, cmd_lock_setup},
      {"unlock", Runs::async, {{"secret", text_or_null}}, cmd_unlock},
      {"lock_now", Runs::ui, {}, cmd_lock_now},
      {"activity", Runs::ui, {}, cmd_activity},
      {"set_lock_policy", Runs::async, {{"secret", text}, {"policy", object}}, cmd_set_lock_policy},
      {"change_secret", Runs::async, {{"oldSecret", text}, {"newSecret", text}}, cmd_change_secret},
      {"wallet_state", Runs::async, {}, cmd_wallet_state},
      {"wallet_enable", Runs::async, {}, cmd_wallet_enable},
      {"wallet_open", Runs::async, {{"secret", text_or_null}}, cmd_wallet_open},
      {"wallet_call", Runs::async, {{"action", text}, {"body", any_or_null}}, cmd_wallet_call},
      {"wallet_close", Runs::ui, {}, cmd_wallet_close},
      {"confirm_proposal", Runs::async, {{"id", text}, {"secret", text_or_null}}, cmd_confirm_proposal},
      {"cancel_proposal", Runs::async, {{"id", text}}, cmd_cancel_proposal},
      {"quick_menu", Runs::ui, {}, cmd_quick_menu},
      {"set_pause", Runs::ui, {{"on", boolean}}, cmd_set_pause},
      {"set_prefs", Runs::ui, {{"prefs", object}}, cmd_set_prefs},
      {"desktop_prefs", Runs::ui, {}, cmd_desktop_prefs},
      {"set_desktop_prefs", Runs::ui, {{"prefs", object}}, cmd_set_desktop_prefs},
      {"screens", Runs::ui, {}, cmd_screens},
      {"win_pos", Runs::ui, {}, cmd_win_pos},
      {"place", Runs::ui, {{"x", number}, {"y", number}, {"w", number}, {"h", number}}, cmd_place},
      {"set_hit", Runs::ui, {{"rects", list}}, cmd_set_hit},
      {"character", Runs::ui, {{"set", object}}, cmd_character},
      {"character_box", Runs::ui, {}, cmd_character_box},
      {"open_tx", Runs::ui, {{"chain", text}, {"hash", text}}, cmd_open_tx},
  };
  return table;
}

const Command* find_command(std::string_view name) { return find_command(command_table(), name); }

void dispatch(Core& core, std::string_view name, json&& args, Reply reply) {
  dispatch(command_table(), core, name, std::move(args), std::move(reply));
}

}  // namespace zuzu
