#pragma once
// The page's web context has no network: it loads only from the app's own scheme, served from
// memory, and only the core talks to the service.
#include <webkit2/webkit2.h>

namespace zuzu::gtk {

// Sends every network request of the context (a preconnect, a DNS prefetch, whatever a content
// security policy does not cover) to a proxy that does not exist, with no host exempt. Nothing
// leaves and no name is resolved: with a proxy, names are the proxy's to resolve. The app's own
// scheme is not network and is unaffected.
void close_page_network(WebKitWebContext* context);

}  // namespace zuzu::gtk
