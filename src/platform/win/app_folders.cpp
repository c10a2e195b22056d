#include "platform/win/app_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/win/win_text.h"

namespace zuzu::win {

std::expected<std::filesystem::path, std::string> preferences_folder() {
  wchar_t* roaming = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr,
                                              &roaming);
  if (FAILED(result)) {
    CoTaskMemFree(roaming);
    return std::unexpected("no application-data folder: " +
                           error_text(static_cast<DWORD>(result)));
  }
  std::filesystem::path folder(roaming);
  CoTaskMemFree(roaming);
  return folder / L"trade.korvalle.zuzu";
}

}  // namespace zuzu::win
