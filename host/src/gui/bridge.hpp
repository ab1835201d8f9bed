// The command bridge on WebKitGTK: a script message handler with reply.
// The page sends {cmd, args} and awaits the reply; only pages of our own
// origin are answered. Window-thread commands run here; the others run on the
// host's runtime and are answered back on the window thread.
#pragma once

#include <webkit2/webkit2.h>

#include "../commands.hpp"

namespace kavrol::host {

class Bridge {
 public:
  explicit Bridge(HostContext& host) : host_(host) {}
  // Registers the handler on the view's content manager.
  void attach(WebKitWebView* view, WebKitUserContentManager* contentManager);

 private:
  static gboolean onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer self);
  void handle(JSCValue* message, WebKitScriptMessageReply* reply);

  HostContext& host_;
  WebKitWebView* view_ = nullptr;
};

}  // namespace kavrol::host
