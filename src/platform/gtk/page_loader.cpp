// Finds and loads the page's module (page_host.h). It is looked for in two places only, both
// found from the program's own file: ../lib/zuzu/ (installed), else the program's folder (a
// build). Nothing from the environment or the working folder can name another file to load.
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/gtk/page_host.h"

namespace zuzu::gtk {
namespace {

constexpr const char* kModuleName = "zuzu-page.so";

std::vector<std::filesystem::path> module_places() {
  std::vector<std::filesystem::path> places;
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return places;
  places.push_back(self.parent_path().parent_path() / "lib" / "zuzu" / kModuleName);
  places.push_back(self.parent_path() / kModuleName);
  return places;
}

}  // namespace

std::expected<std::unique_ptr<PageHost>, std::string> start_page(MainWindow& window,
                                                                 PageOptions options) {
  std::string tried;
  for (const auto& place : module_places()) {
    if (access(place.c_str(), R_OK) != 0) {
      tried += (tried.empty() ? "" : ", ") + place.string();
      continue;
    }
    void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return std::unexpected(std::string("cannot load the page: ") + dlerror());
    auto start = reinterpret_cast<StartPage>(dlsym(module, kStartPageSymbol));
    if (!start) return std::unexpected("cannot load the page: " + place.string() + " has no entry");
    return std::unique_ptr<PageHost>(start(window, std::move(options)));
  }
  return std::unexpected("cannot load the page: " + std::string(kModuleName) +
                         " is missing (looked in " + tried + ")");
}

}  // namespace zuzu::gtk
