#pragma once
// Remote control of the page by a WebDriver (WebKitWebDriver), for end-to-end tests only: the
// shipped program never turns it on (it takes no options), only the test program does.
#include <webkit2/webkit2.h>

namespace zuzu::gtk {

// Lets a WebDriver session attach to `view`, which must have been created with
// "is-controlled-by-automation" set. Call before the page loads.
void allow_automation(WebKitWebContext* context, WebKitWebView* view);

}  // namespace zuzu::gtk
