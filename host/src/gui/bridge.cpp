#include "bridge.hpp"

#include <memory>

#include "../app_origin.hpp"
#include "../bridge_message.hpp"

namespace kavrol::host {

namespace {

// A reply waiting for its answer; holds the message's context, in which the
// answer value is built.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  PendingReply(const PendingReply&) = delete;
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

void answer(WebKitScriptMessageReply* reply, JSCContext* context, const CallOutcome& outcome) {
  if (!outcome.ok) {
    webkit_script_message_reply_return_error_message(reply, outcome.error.c_str());
    return;
  }
  // The answer crosses to the page as JSON text: WebKit copies a string in one
  // piece, while an object graph (a few thousand queued events) costs it ~35
  // times as long.
  const std::string json = outcome.value.dump(-1, ' ', false, Json::error_handler_t::replace);
  JSCValue* value = jsc_value_new_string(context, json.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

void refuse(WebKitScriptMessageReply* reply, const std::string& text) {
  webkit_script_message_reply_return_error_message(reply, text.c_str());
}

// The message as its JSON text; a value without one (undefined, a function)
// reads as null, which is refused for its shape.
BridgeMessage readMessage(JSCValue* message) {
  const std::unique_ptr<char, decltype(&g_free)> text(jsc_value_to_json(message, 0), &g_free);
  return readBridgeMessage(text ? text.get() : "null");
}

}  // namespace

void Bridge::attach(WebKitWebView* view, WebKitUserContentManager* contentManager) {
  view_ = view;
  const std::string name(BRIDGE_HANDLER);
  webkit_user_content_manager_register_script_message_handler_with_reply(contentManager, name.c_str(), nullptr);
  g_signal_connect(contentManager, ("script-message-with-reply-received::" + name).c_str(), G_CALLBACK(onMessage),
                   this);
}

gboolean Bridge::onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer self) {
  static_cast<Bridge*>(self)->handle(message, reply);
  return TRUE;
}

void Bridge::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
  const char* uri = webkit_web_view_get_uri(view_);
  if (uri == nullptr || !isAppOrigin(uri)) {
    refuse(reply, "bridge: this page may not call the host");
    return;
  }
  BridgeMessage call;
  try {
    call = readMessage(message);
  } catch (const BridgeRefusal& e) {
    refuse(reply, e.what());
    return;
  }
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  // Answers of runtime commands go back to the window thread through its main
  // loop only. Once the loop has ended (the program is leaving) they are
  // dropped: the window they were for is gone.
  auto later = [pending](CallOutcome outcome) mutable {
    struct Done {
      std::shared_ptr<PendingReply> pending;
      CallOutcome outcome;
    };
    // The reply and its context are released on the window thread only.
    auto* done = new Done{std::move(pending), std::move(outcome)};
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* d = static_cast<Done*>(data);
          answer(d->pending->reply, d->pending->context, d->outcome);
          return G_SOURCE_REMOVE;
        },
        done, [](gpointer data) { delete static_cast<Done*>(data); });
  };
  try {
    if (const auto outcome = dispatchCall(host_, call.command, call.args, std::move(later)))
      answer(reply, pending->context, *outcome);
  } catch (const BridgeRefusal& e) {
    refuse(reply, e.what());
  }
}

}  // namespace kavrol::host
