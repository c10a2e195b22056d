#pragma once
// The web view that shows the page: transparent, software-rendered, kept inside the app's
// origin, and laid into the main window under her picture.
#include <webkit2/webkit2.h>

namespace zuzu::gtk {

class MainWindow;

// Creates the view in `context` with `content` for the bridge and puts it into `window`.
// `automated`: the view may be driven by a WebDriver session (test program only).
[[nodiscard]] WebKitWebView* make_page_view(MainWindow& window, WebKitWebContext* context,
                                            WebKitUserContentManager* content, bool inspector,
                                            bool automated);
void load_page(WebKitWebView* view);

}  // namespace zuzu::gtk
