// The yardstick for the page → core → page round trip: a bare WebKitGTK page whose message
// handler answers each message with the text it got, the least a page-to-native call can cost.
// Prints one "round-trip ..." line and ends.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "timing_script.h"

namespace {

gboolean on_echo(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                 gpointer) {
  char* text = jsc_value_to_string(value);
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), text);
  g_free(text);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

void on_report(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer) {
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(message));
  std::printf("%s\n", text);
  std::fflush(stdout);
  std::_Exit(0);
}

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer script) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_evaluate_javascript(view, static_cast<std::string*>(script)->c_str(), -1,
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "echo", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::echo", G_CALLBACK(on_echo),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "report");
  g_signal_connect(content, "script-message-received::report", G_CALLBACK(on_report), nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_realize(window);
  static std::string script = zuzu::bench::timing_script(
      "window.webkit.messageHandlers.echo.postMessage('{\"cmd\":\"lock_state\",\"args\":{}}')",
      "window.webkit.messageHandlers.report.postMessage(text)");
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), &script);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><html><body></body></html>",
                            "about:blank");
  gtk_main();
  return 0;
}
