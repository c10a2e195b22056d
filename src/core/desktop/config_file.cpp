#include "core/desktop/config_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace zuzu {

std::optional<std::string> read_config_file(const Core& core, std::string_view name) {
  if (core.options.config_dir.empty()) return std::nullopt;
  std::ifstream in(std::filesystem::path(core.options.config_dir) / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

void write_config_file(const Core& core, std::string_view name, std::string_view text) {
  if (core.options.config_dir.empty()) return;
  std::error_code ec;
  const auto path = std::filesystem::path(core.options.config_dir) / name;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return;
  auto temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out << text;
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

}  // namespace zuzu
