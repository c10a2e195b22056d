#pragma once
// The native confirmation: a task dialog with the caller's two buttons, Cancel the default.
#include <windows.h>

#include "core/base/platform.h"

namespace zuzu::win {

// The buttons' ids in the dialog (tests press them by id).
inline constexpr int kAcceptButton = 100;
inline constexpr int kCancelButton = 101;

class TaskDialogs final : public Dialogs {
 public:
  // `owner`: the window the dialog is modal to, or none.
  explicit TaskDialogs(HWND owner = nullptr) : owner_(owner) {}

  // Enter, the window's close box and Escape all decline: a confirmation that guards a trade or a
  // withdrawal accepts only a deliberate press of its first button.
  bool confirm(const std::string& title, const std::string& message, const std::string& ok_label,
               const std::string& cancel_label) override;

 private:
  HWND owner_;
};

}  // namespace zuzu::win
