// The main window: one GTK window labelled "main" with the web view showing
// the embedded page, full screen whenever it gains focus. It is also the
// app control of the commands and the sink of host events.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "../app_control.hpp"
#include "bridge.hpp"
#include "kavrol/boundary/json.hpp"

namespace kavrol::host {

struct WindowOptions {
  std::filesystem::path localDataFolder;  // the web view keeps its storage under it
  bool automation = false;                // driven by WebKitWebDriver
  std::vector<std::string> restartArguments;
};

class PosWindow final : public AppControl {
 public:
  PosWindow(const WindowOptions& options, Bridge& bridge);
  PosWindow(const PosWindow&) = delete;
  ~PosWindow() override;

  // Shows the window, loads the page and runs the event loop until the
  // application ends; answers the exit status.
  int run();

  void minimizeWindow() override;
  void zoomView(std::int64_t percent) override;
  void restart() override;
  void exit() override;

  // Hands a host event to the page; callable from any thread.
  void emitEvent(std::string_view name, const Json& payload);

 private:
  static gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* onCreateWebView(WebKitAutomationSession*, gpointer self);
  void quit(int status);

  WindowOptions options_;
  WebKitWebContext* context_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  int status_ = 0;
};

}  // namespace kavrol::host
