#include "platform/gtk/page_bridge.h"

#include <sodium.h>

#include <cstring>

#include "platform/gtk/main_window.h"
#include "platform/gtk/page_scheme.h"
#include "platform/gtk/ui_thread.h"

namespace zuzu::gtk {
namespace {

// Installed before the page's own script runs, in the top frame only. It captures the message
// handlers at once and freezes what it defines, so nothing the page loads later can swap the
// channel. Answers come back as {"ok": value} or {"err": text}; a failed command rejects with
// exactly its error text.
constexpr const char* kBridgeScript = R"JS(
(() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.zuzu) return;
  const core = handlers.zuzu;
  const windowOps = handlers.zuzuWindow;
  const events = new Map();
  const windowEvents = new Map();
  const add = (map, key, cb) => {
    if (typeof cb !== 'function') return;
    let list = map.get(key);
    if (!list) map.set(key, (list = []));
    list.push(cb);
  };
  const fire = (map, key, arg) => {
    for (const cb of map.get(key) || []) {
      try { cb(arg); } catch (e) { console.error('[zuzu] listener failed', e); }
    }
  };
  const outbox = handlers.zuzuEvents;
  // The engine copies each posted message into a script context of its own, which collects
  // only once its objects (not the texts they hold) come to about a megabyte: a command of sixty
  // characters left its text there for hours, some 5 MB under five alerts a second. A text of
  // more than 256 characters counts in full, and that context then collects every few thousand
  // commands. The spaces are whitespace to the core's JSON reader.
  const COUNTED = 257;
  const counted = (text) => text.length < COUNTED ? text + ' '.repeat(COUNTED - text.length) : text;
  // Takes every event the core has sent since the last time, in the order it sent them.
  const take = () => outbox.postMessage('').then((text) => {
    for (const [name, payload] of JSON.parse(text)) fire(events, name, payload);
  }, () => {});
  Object.defineProperty(window, '__zuzuDeliver', {
    value: Object.freeze({
      take,
      window: (kind) => fire(windowEvents, kind, undefined),
    }),
  });
  const host = {
    invoke(cmd, args) {
      let message;
      try {
        message = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (e) {
        return Promise.reject(String(e && e.message ? e.message : e));
      }
      return core.postMessage(counted(message)).then(
        (answer) => {
          const parsed = JSON.parse(answer);
          return 'err' in parsed ? Promise.reject(parsed.err) : parsed.ok;
        },
        (e) => Promise.reject(String(e && e.message !== undefined ? e.message : e)));
    },
    listen(event, cb) { add(events, String(event), cb); },
    startDrag() { windowOps.postMessage('startDrag'); },
    focus() { windowOps.postMessage('focus'); },
    repaint() { windowOps.postMessage('repaint'); },
    onWindow(kind, cb) { add(windowEvents, String(kind), cb); },
  };
  Object.defineProperty(window, '__zuzu', { value: Object.freeze(host), enumerable: true });
  // A poke sent while this document was loading reached no one: empty the outbox now, or it
  // would wait for a poke that only an empty outbox sends.
  take();
})();
)JS";

// Gives a quoted and escaped literal that can be pasted into a script: move becomes "move" with
// its quotes, and a quote inside the text is escaped. Invalid UTF-8 is replaced, where the default
// handler would throw.
std::string js_string(std::string_view text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// The injected script tells the two outcomes apart by the presence of the "err" key, so exactly
// one key is written, even when the value is null.
std::string answer_text(bool ok, const json& value) {
  const json answer = ok ? json{{"ok", value}} : json{{"err", value}};
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

PageBridge::PageBridge() {
  content_ = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "zuzu", nullptr);
  g_signal_connect(content_, "script-message-with-reply-received::zuzu", G_CALLBACK(on_invoke),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "zuzuEvents",
                                                                         nullptr);
  g_signal_connect(content_, "script-message-with-reply-received::zuzuEvents",
                   G_CALLBACK(on_take_events), this);
  webkit_user_content_manager_register_script_message_handler(content_, "zuzuWindow");
  g_signal_connect(content_, "script-message-received::zuzuWindow", G_CALLBACK(on_window_op), this);
  WebKitUserScript* script =
      webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, script);
  webkit_user_script_unref(script);
}

PageBridge::~PageBridge() {
  // The web view holds its own reference to the manager, which can therefore outlive this object;
  // its signals must not reach it any more.
  g_signal_handlers_disconnect_by_data(content_, this);
  g_object_unref(content_);
}

void PageBridge::attach(MainWindow& window, WebKitWebView* view,
                        std::function<void(std::string_view, PageOptions::Reply)> on_message) {
  window_ = &window;
  view_ = view;
  on_message_ = std::move(on_message);
  window.on_window_event = [this](const char* kind) {
    deliver("window.__zuzuDeliver&&window.__zuzuDeliver.window(" + js_string(kind) + ")");
  };
}

// Script messages carry no frame or origin of their own: only a main frame showing the app's
// origin may call. The content security policy and the navigation policy keep other frames and
// documents out in the first place.
bool PageBridge::from_app() const {
  if (!view_) return false;
  const char* uri = webkit_web_view_get_uri(view_);
  return uri && is_app_uri(uri);
}

gboolean PageBridge::on_invoke(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self) {
  auto* me = static_cast<PageBridge*>(self);
  if (!me->from_app() || !jsc_value_is_string(value) || !me->on_message_) {
    webkit_script_message_reply_return_error_message(reply, "forbidden");
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  JSCContext* context = jsc_value_get_context(value);
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  // UI commands answer before the handler returns; async ones answer from the core's pool, and
  // the reply object may only be used on this thread.
  me->on_message_(text, [reply, context](bool ok, const json& v) {
    auto finish = [reply, context, ok, v] {
      JSCValue* result = jsc_value_new_string(context, answer_text(ok, v).c_str());
      webkit_script_message_reply_return_value(reply, result);
      g_object_unref(result);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    if (on_ui_thread()) {
      finish();
    } else {
      post_to_ui(finish);
    }
  });
  // The message may carry a PIN or passphrase: leave no copy of it behind in freed memory.
  sodium_memzero(text, std::strlen(text));
  g_free(text);
  return TRUE;
}

// These operations send no answer back, and a name not listed here is ignored.
void PageBridge::on_window_op(WebKitUserContentManager*, WebKitJavascriptResult* message,
                              gpointer self) {
  auto* me = static_cast<PageBridge*>(self);
  if (!me->from_app()) return;
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_string(value)) return;
  char* op = jsc_value_to_string(value);
  const std::string name = op;
  g_free(op);
  if (name == "startDrag") {
    me->window_->start_drag();
  } else if (name == "repaint") {
    me->window_->renew_picture();
  } else if (name == "focus") {
    gtk_window_present(me->window_->gtk_window());
  }
}

// The same few words for every poke: a script of its own per event would leave the web engine a
// compiled program to keep for each one.
constexpr const char* kTellPage = "window.__zuzuDeliver && window.__zuzuDeliver.take()";

void PageBridge::emit(std::string_view name, const json& payload) {
  post_to_ui([this, name = std::string(name),
              payload = payload.dump(-1, ' ', false, json::error_handler_t::replace)] {
    if (!from_app()) return;
    if (outbox_.add(name, payload)) {
      webkit_web_view_evaluate_javascript(view_, kTellPage, -1, nullptr, nullptr, nullptr,
                                          nullptr, nullptr);
    }
  });
}

gboolean PageBridge::on_take_events(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self) {
  auto* me = static_cast<PageBridge*>(self);
  if (!me->from_app()) {
    webkit_script_message_reply_return_error_message(reply, "forbidden");
    return TRUE;
  }
  JSCValue* batch = jsc_value_new_string(jsc_value_get_context(value), me->outbox_.take().c_str());
  webkit_script_message_reply_return_value(reply, batch);
  g_object_unref(batch);
  return TRUE;
}

void PageBridge::deliver(const std::string& script) {
  post_to_ui([this, script] {
    if (!from_app()) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
}

void PageBridge::run_script(const std::string& script) {
  post_to_ui([this, script] {
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
}

void PageBridge::enable_test_reports(std::function<void(const std::string&)> sink) {
  // Set before the handler is registered, so the first report already finds its sink.
  test_sink_ = std::move(sink);
  webkit_user_content_manager_register_script_message_handler(content_, "zuzuTest");
  g_signal_connect(content_, "script-message-received::zuzuTest", G_CALLBACK(on_test_report), this);
}

void PageBridge::on_test_report(WebKitUserContentManager*, WebKitJavascriptResult* message,
                                gpointer self) {
  auto* me = static_cast<PageBridge*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  // Converts a value of any type to text, so a report need not be a string.
  char* text = jsc_value_to_string(value);
  if (me->test_sink_) me->test_sink_(text);
  g_free(text);
}

}  // namespace zuzu::gtk
