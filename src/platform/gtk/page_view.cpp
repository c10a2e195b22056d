#include "platform/gtk/page_view.h"

#include <string>

#include "platform/gtk/main_window.h"
#include "platform/gtk/page_scheme.h"

namespace zuzu::gtk {
namespace {

void tune_settings(WebKitWebView* view, bool inspector) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // A small, mostly still page: software rendering keeps the web process small and the idle
  // CPU flat, and nothing in the page needs GL, media, WebGL or audio.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  webkit_settings_set_enable_media(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_enable_html5_database(settings, FALSE);
  webkit_settings_set_enable_html5_local_storage(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, inspector);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  // Navigation (main frame and subframes alike) stays inside the app's origin; new windows are
  // never opened.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && is_app_uri(uri)) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

WebKitWebView* make_page_view(MainWindow& window, WebKitWebContext* context,
                              WebKitUserContentManager* content, bool inspector, bool automated) {
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                   "is-controlled-by-automation", gboolean(automated), nullptr));
  tune_settings(view, inspector);
  const GdkRGBA transparent{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &transparent);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  window.attach_view(GTK_WIDGET(view));
  return view;
}

void load_page(WebKitWebView* view) {
  webkit_web_view_load_uri(view, std::string(kEntryUri).c_str());
}

}  // namespace zuzu::gtk
