/*
 * Builds the terminal's single window: a WebKit context whose storage lives under the local data
 * folder, a web view that only navigates within the app origin, and a top-level GTK window. run()
 * blocks in gtk_main until quit() ends the loop and returns the status quit() last recorded. The
 * static callbacks get this PosWindow as user data, so it must outlive the window and view they
 * are connected to. emitEvent moves each script onto the main context before touching the view.
 */
#include "pos_window.hpp"

#include <cstring>

#include "../app_info.hpp"
#include "../app_origin.hpp"
#include "../failure.hpp"
#include "asset_scheme.hpp"

namespace kavrol::host {

namespace {

// Default size only; onFocusIn switches to full screen as soon as the window gains focus.
constexpr int WINDOW_WIDTH = 1024;
constexpr int WINDOW_HEIGHT = 768;
constexpr const char* WINDOW_LABEL = "main";

// Storage and cache go into two sibling folders, for example <local>/webview and
// <local>/webview-cache.
WebKitWebContext* makeContext(const std::filesystem::path& localDataFolder) {
  const std::string data = (localDataFolder / "webview").string();
  const std::string cache = (localDataFolder / "webview-cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                      "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // The context keeps its own reference to the manager, so the local one is dropped.
  g_object_unref(manager);
  return context;
}

// The platform's answers that need no command, there before the page's first
// script runs. The view only ever shows our own page.
void addPlatformFacts(WebKitUserContentManager* manager) {
  // defineProperty and a frozen object keep page script from reassigning or altering the version;
  // it is injected at document start, top frame only.
  const std::string source =
      "Object.defineProperty(window, '__kavrolPlatform', { value: Object.freeze({ appVersion: '" +
      std::string(APP_VERSION) + "' }) });";
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

PosWindow::PosWindow(const WindowOptions& options, Bridge& bridge) : options_(options) {
  context_ = makeContext(options.localDataFolder);
  registerAssetScheme(context_);
  // Only in automation mode does the context accept WebDriver sessions; onAutomationStarted then
  // hands them this view.
  if (options.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(onAutomationStarted), this);
  }

  WebKitUserContentManager* contentManager = webkit_user_content_manager_new();
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                       contentManager, "is-controlled-by-automation", options.automation ? TRUE : FALSE,
                                       nullptr));
  bridge.attach(view_, contentManager);
  addPlatformFacts(contentManager);
  // The view was created with the manager and holds it, so this reference is released.
  g_object_unref(contentManager);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect_swapped(view_, "close", G_CALLBACK(+[](PosWindow* self) { self->quit(0); }), this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window_, WINDOW_LABEL);
  gtk_window_set_role(GTK_WINDOW(window_), WINDOW_LABEL);
  gtk_window_set_title(GTK_WINDOW(window_), std::string(PRODUCT_NAME).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), WINDOW_WIDTH, WINDOW_HEIGHT);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(onFocusIn), this);
  // Clearing window_ keeps the destructor from destroying the widget a second time; the loop ends
  // with the last recorded status.
  g_signal_connect_swapped(window_, "destroy", G_CALLBACK(+[](PosWindow* self) {
                             self->window_ = nullptr;
                             self->quit(self->status_);
                           }),
                           this);
}

// window_ is still set when the loop ended through quit() rather than the destroy signal, so the
// window is destroyed here, then the context reference from makeContext is released.
PosWindow::~PosWindow() {
  if (window_ != nullptr) gtk_widget_destroy(window_);
  g_object_unref(context_);
}

int PosWindow::run() {
  gtk_widget_show_all(window_);
  webkit_web_view_load_uri(view_, std::string(APP_START_URL).c_str());
  gtk_main();
  return status_;
}

gboolean PosWindow::onFocusIn(GtkWidget* widget, GdkEvent*, gpointer) {
  // A failure of the switch is of no consequence: GTK reports none.
  gtk_window_fullscreen(GTK_WINDOW(widget));
  return FALSE;
}

gboolean PosWindow::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
  // New-window requests are always refused, so the one view stays the only one.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Other decision types, such as responses, are left to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  // A navigation proceeds only to an app-origin URI or about:blank; a missing URI or any other
  // target is ignored, and TRUE stops further handling.
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The view only ever shows our own page (the bridge answers only it).
  if (uri == nullptr || (!isAppOrigin(uri) && std::strcmp(uri, "about:blank") != 0)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

void PosWindow::onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(PRODUCT_NAME).c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateWebView), self);
}

// WebDriver is given the existing view instead of a new one, so it drives the real page.
WebKitWebView* PosWindow::onCreateWebView(WebKitAutomationSession*, gpointer self) {
  return static_cast<PosWindow*>(self)->view_;
}

void PosWindow::minimizeWindow() {
  if (window_ == nullptr) return;
  gtk_window_unfullscreen(GTK_WINDOW(window_));
  gtk_window_iconify(GTK_WINDOW(window_));
}

void PosWindow::zoomView(std::int64_t percent) {
  if (view_ == nullptr) throw Failure("ilova oynasi yo'q");
  // Percent becomes WebKit's zoom factor: 150 gives 1.5, 100 gives 1.0.
  webkit_web_view_set_zoom_level(view_, static_cast<double>(percent) / 100.0);
}

void PosWindow::restart() {
  startFreshInstance(options_.localDataFolder, options_.restartArguments);
  quit(0);
}

void PosWindow::exit() { quit(0); }

void PosWindow::quit(int status) {
  status_ = status;
  // Outside the event loop, before run() or after it returned, only the status is recorded.
  if (gtk_main_level() > 0) gtk_main_quit();
}

void PosWindow::emitEvent(std::string_view name, const Json& payload) {
  struct Event {
    PosWindow* window;
    std::string script;
  };
  // The script is built on the calling thread; the invocation owns the Event, and the destroy
  // callback frees it once it has run or been dropped.
  auto* event = new Event{this, hostEventScript(name, payload)};
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* e = static_cast<Event*>(data);
        const char* uri = webkit_web_view_get_uri(e->window->view_);
        // Evaluated only while the view shows an app-origin page, so events never reach a foreign
        // or blank page.
        if (uri != nullptr && isAppOrigin(uri)) {
          webkit_web_view_evaluate_javascript(e->window->view_, e->script.c_str(), -1, nullptr, nullptr, nullptr,
                                              nullptr, nullptr);
        }
        return G_SOURCE_REMOVE;
      },
      event, [](gpointer data) { delete static_cast<Event*>(data); });
}

}  // namespace kavrol::host
