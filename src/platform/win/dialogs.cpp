#include "platform/win/dialogs.h"

#include <commctrl.h>

#include "platform/win/win_text.h"

namespace zuzu::win {

bool TaskDialogs::confirm(const std::string& title, const std::string& message,
                          const std::string& ok_label, const std::string& cancel_label) {
  const std::wstring window_title = widen(title);
  const std::wstring content = widen(message);
  const std::wstring accept = widen(ok_label);
  const std::wstring cancel = widen(cancel_label);
  const TASKDIALOG_BUTTON buttons[] = {{kAcceptButton, accept.c_str()},
                                       {kCancelButton, cancel.c_str()}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner_;
  // Escape and the close box answer IDCANCEL; the dialog shows no buttons but these two.
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_SIZE_TO_CONTENT |
                   (owner_ ? TDF_POSITION_RELATIVE_TO_WINDOW : 0);
  config.pszWindowTitle = window_title.c_str();
  config.pszMainInstruction = window_title.c_str();
  config.pszContent = content.c_str();
  config.cButtons = 2;
  config.pButtons = buttons;
  config.nDefaultButton = kCancelButton;
  int pressed = 0;
  if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) return false;
  return pressed == kAcceptButton;
}

}  // namespace zuzu::win
