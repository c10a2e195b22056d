#include "platform/gtk/page_network.h"

namespace zuzu::gtk {
namespace {

// A closed port on the loopback address: a connection attempt ends at once inside the machine.
// (WebKitGTK's content security policy does not stop `<link rel=preconnect>`, which would
// otherwise resolve and connect to any name the page chose.)
constexpr const char* kNowhere = "http://127.0.0.1:1";

}  // namespace

void close_page_network(WebKitWebContext* context) {
  WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(context);
  const gchar* const no_exceptions[] = {nullptr};
  WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(kNowhere, no_exceptions);
  webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                         proxy);
  webkit_network_proxy_settings_free(proxy);
}

}  // namespace zuzu::gtk
