#pragma once
// Text between the core (UTF-8) and Win32's wide functions (UTF-16), and Windows' own words for
// its error codes.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/security/secret_buffer.h"

namespace zuzu::win {

// Invalid UTF-8 becomes U+FFFD: labels and titles are shown, never compared.
[[nodiscard]] std::wstring widen(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
[[nodiscard]] std::string narrow(std::wstring_view utf16);
// For text that may be a secret (the clipboard): converted straight into a zeroing buffer, with
// no intermediate copy. nullopt when Windows cannot convert it.
[[nodiscard]] std::optional<SecretBuffer> narrow_secret(std::wstring_view utf16);

// FormatMessage's text for a Win32 error code, without the trailing line break; the code in
// hexadecimal when Windows has no text for it.
[[nodiscard]] std::string error_text(DWORD code);

}  // namespace zuzu::win
