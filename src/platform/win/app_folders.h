#pragma once
// The program's folders in the user's profile.
#include <expected>
#include <filesystem>
#include <string>

namespace zuzu::win {

// Where prefs.json lives: the roaming application-data folder's "trade.korvalle.zuzu"
// (%APPDATA%\trade.korvalle.zuzu), the counterpart of ~/.config/trade.korvalle.zuzu. Not
// created here: the core creates it with the first preferences it saves.
[[nodiscard]] std::expected<std::filesystem::path, std::string> preferences_folder();

}  // namespace zuzu::win
