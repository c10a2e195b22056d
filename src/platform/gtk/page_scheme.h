#pragma once
// The page's own origin: zuzu://app/ serves the embedded files from memory with the content
// security policy that keeps the page off the network.
#include <webkit2/webkit2.h>

#include <string_view>

namespace zuzu::gtk {

inline constexpr std::string_view kScheme = "zuzu";
inline constexpr std::string_view kAppRoot = "zuzu://app/";
inline constexpr std::string_view kEntryUri = "zuzu://app/index.html";

// True for URIs inside the app's origin (host "app" of our scheme).
[[nodiscard]] bool is_app_uri(std::string_view uri);

void register_page_scheme(WebKitWebContext* context);

}  // namespace zuzu::gtk
