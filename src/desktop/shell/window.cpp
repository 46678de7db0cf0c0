/*
 * Shows the program's pages in one GTK window with a WebKit view, serves them from the configured
 * asset table and answers the messages they post. MainWindow::open wires everything to one Impl,
 * whose pointer goes to the signal handlers. A message passes from_app_page and a parser, then
 * goes with a Responder to a command handler or a dialog; the answer returns through PendingReply
 * on the main context. Closing runs from on_delete_event through the page to on_view_close and
 * on_window_destroy, which ends the main loop. GTK and WebKit are used on the main thread, while
 * answers may come from others.
 */
#include "desktop/shell/window.hpp"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "desktop/frame/app_log.hpp"
#include "desktop/frame/boot_state.hpp"
#include "desktop/frame/call.hpp"
#include "desktop/shell/dialogs.hpp"
#include "desktop/shell/envelope.hpp"
#include "desktop/shell/origin.hpp"
#include "desktop/shell/printing.hpp"
#include "desktop/shell/window_icon.hpp"

namespace rv::desktop {

// Lives on the heap at a fixed address, because the handlers keep a raw pointer to it. content and
// context are references of its own, released in the destructor; the view belongs to the window
// that contains it.
struct MainWindow::Impl {
  AppConfig config;
  WindowOptions options;
  // Null before open creates it and again after on_window_destroy, so a null test tells whether
  // there is a window to use.
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* content = nullptr;
  // Shared with each Call, so it can outlive the window; it then answers with "no window".
  std::shared_ptr<PageHost> page;
  bool closed = false;
};

namespace {

// Names under which the page finds the two handlers; the signal details in open are built from the
// same constants and must match.
constexpr const char* kCommandHandler = "rivano";
constexpr const char* kDialogHandler = "rivano_dialog";

// --- Answers to the page ---------------------------------------------------------------

// One posted message waiting for its answer. Answered at most once, from any thread; the
// WebKit objects are touched only on the main thread. A call whose every copy of the
// responder is dropped unanswered (a task that failed abnormally) still settles the page's
// promise, with a plain text error, so the page never waits forever.
class PendingReply {
 public:
  // Takes its own references, since both objects are needed after the signal handler has returned.
  // They leave again through post.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* js, std::string command)
      : reply_(webkit_script_message_reply_ref(reply)),
        js_(JSC_CONTEXT(g_object_ref(js))),
        command_(std::move(command)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    if (!answered_.exchange(true)) {
      post(text_error(fmt::format("Command {} ended without an answer", command_)));
    }
  }

  void answer(Reply reply) {
    // The first caller finds false and posts; a later or simultaneous one finds true and its reply
    // is dropped.
    if (answered_.exchange(true)) return;
    post(std::move(reply));
  }

 private:
  // Carries the two references and the finished text to the main context, so the PendingReply may
  // be gone before deliver runs.
  struct Delivery {
    WebKitScriptMessageReply* reply;
    JSCContext* js;
    std::string envelope;
  };

  static gboolean deliver(gpointer data) {
    auto* delivery = static_cast<Delivery*>(data);
    JSCValue* value = jsc_value_new_string(delivery->js, delivery->envelope.c_str());
    webkit_script_message_reply_return_value(delivery->reply, value);
    g_object_unref(value);
    return G_SOURCE_REMOVE;
  }

  static void release(gpointer data) {
    auto* delivery = static_cast<Delivery*>(data);
    webkit_script_message_reply_unref(delivery->reply);
    g_object_unref(delivery->js);
    delete delivery;
  }

  void post(Reply reply) {
    // The members are emptied as their references move into the Delivery. answered_ lets post run
    // once, so both are still set here; the envelope is made on the calling thread.
    auto* delivery = new Delivery{std::exchange(reply_, nullptr), std::exchange(js_, nullptr),
                                  reply_envelope(reply)};
    // Runs at once when called on the main thread, else on the next turn of its loop.
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, deliver, delivery, release);
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* js_;
  std::string command_;
  std::atomic<bool> answered_{false};
};

// Copies of the returned function share one PendingReply; when the last copy is dropped
// unanswered, its destructor replies.
Responder make_responder(WebKitScriptMessageReply* reply, JSCValue* message,
                         std::string command) {
  auto pending =
      std::make_shared<PendingReply>(reply, jsc_value_get_context(message), std::move(command));
  return [pending](Reply answer) { pending->answer(std::move(answer)); };
}

// Messages count only while the web view shows the app's own page.
bool from_app_page(WebKitWebView* view, WebKitScriptMessageReply* reply) {
  // The address is that of the page shown now, null before a load. A refused message is answered
  // here with an error, so the callers just return.
  const char* uri = webkit_web_view_get_uri(view);
  if (uri != nullptr && is_app_uri(uri)) return true;
  webkit_script_message_reply_return_error_message(reply, "refused: not the program's own page");
  return false;
}

std::string message_json(JSCValue* value) {
  gchar* text = jsc_value_to_json(value, 0);
  // A value without a JSON form, such as undefined, gives a null pointer and becomes the text
  // "null" for the parser to judge.
  std::string json = text != nullptr ? text : "null";
  g_free(text);
  return json;
}

// Turns one posted message into a Call. TRUE on each path tells WebKit that the reply is taken
// care of, even when the answer comes later from another thread.
gboolean on_command_message(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer data) {
  auto* impl = static_cast<MainWindow::Impl*>(data);
  if (!from_app_page(impl->view, reply)) return TRUE;
  auto message = parse_command_message(message_json(value));
  if (!message) {
    make_responder(reply, value, "")(text_error(message.error()));
    return TRUE;
  }
  Responder respond = make_responder(reply, value, message->command);
  // Kept as a copy, because the next line moves message->command away and command_not_found still
  // needs the name.
  const std::string command = message->command;
  Call call{std::move(message->command), std::move(message->args_json), impl->page, respond};
  // respond is a second copy beside the one in the Call: it keeps the PendingReply alive when no
  // handler is found, so the page gets this answer and not the destructor's text.
  if (!invoke_handler(std::move(call))) respond(command_not_found(command));
  return TRUE;
}

gboolean on_dialog_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* impl = static_cast<MainWindow::Impl*>(data);
  if (!from_app_page(impl->view, reply)) return TRUE;
  // Made before parsing, so that a request that cannot be read is answered the same way; "dialog"
  // is the name used if no answer is ever given.
  Responder respond = make_responder(reply, value, "dialog");
  auto request = parse_dialog_request(message_json(value));
  if (!request) {
    respond(text_error(request.error()));
    return TRUE;
  }
  run_dialog(GTK_WINDOW(impl->window), std::move(*request), std::move(respond));
  return TRUE;
}

// --- The calling window as commands see it ---------------------------------------------

class WebViewPage final : public PageHost, public std::enable_shared_from_this<WebViewPage> {
 public:
  // A weak reference does not keep the view alive: once the view is disposed, g_weak_ref_get gives
  // null.
  explicit WebViewPage(WebKitWebView* view) { g_weak_ref_init(&view_, view); }
  ~WebViewPage() override { g_weak_ref_clear(&view_); }

  void print_page(std::optional<PaperSize> paper, DialogDone done) override {
    // self keeps this object, and with it view_, alive until the task runs. Asking g_weak_ref_get
    // there, not before, catches a window closed in between; a view it returns is a strong
    // reference, released at the end.
    run_on_main_thread([self = shared_from_this(), paper, done = std::move(done)]() mutable {
      auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&self->view_));
      if (view == nullptr) return done(std::unexpected(std::string{"no window"}));
      // The dialog runs its own loop: leave this turn of the main loop first.
      run_print_dialog_later(view, paper, std::move(done));
      g_object_unref(view);
    });
  }

  void print(PrintJob job, PrintDone done) override {
    run_on_main_thread([self = shared_from_this(), job = std::move(job), done = std::move(done)]() mutable {
      auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&self->view_));
      if (view == nullptr) return done(std::unexpected(std::string{"no window"}));
      print_web_view(view, std::move(job), std::move(done));
      g_object_unref(view);
    });
  }

 private:
  GWeakRef view_;
};

// --- The app's origin -------------------------------------------------------------------

void refuse_request(WebKitURISchemeRequest* request, const char* why) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s: %s", why,
                              webkit_uri_scheme_request_get_uri(request));
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* impl = static_cast<MainWindow::Impl*>(data);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method != nullptr && g_strcmp0(method, "GET") != 0 && g_strcmp0(method, "HEAD") != 0) {
    refuse_request(request, "method not allowed");
    return;
  }
  const auto path = asset_path_of(webkit_uri_scheme_request_get_uri(request));
  const UiAsset* asset = path ? find_asset(impl->config.assets, *path) : nullptr;
  if (asset == nullptr) {
    refuse_request(request, "not found");
    return;
  }
  // The table's bytes live as long as the program: the stream only borrows them.
  GInputStream* stream = g_memory_input_stream_new_from_data(
      asset->bytes.data(), static_cast<gssize>(asset->bytes.size()), nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->bytes.size()));
  const std::string mime{asset->mime_type};
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  // Once headers are given they are the response's headers: the type must be among them, or
  // nosniff refuses the style sheet.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              impl->config.content_security_policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  // The response takes over the headers, so they are not freed here; the response and the stream
  // are released below, after the request has its own references.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// --- Policies ---------------------------------------------------------------------------

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // TRUE means decided here. The navigation rule follows the URI alone: the program's own pages
  // load, while a null or other address is dropped and the page stays.
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri != nullptr && is_app_uri(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    // Refused whatever the address is, even one of the program's own.
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Denies without looking at the kind of request, so camera, location, notifications and the like
// are all refused; TRUE stops the default handler.
gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

// alert and confirm as the system's boxes (never the web view's own, titled by the page's
// address); the answer goes back when the box is closed, without holding up the main loop. A
// page that blocks unloading is asked the same way, with the question it set. A driven test
// window shows the same boxes, which the tests answer with keys on the display.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* impl = static_cast<MainWindow::Impl*>(data);
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  // A prompt needs a text answer, which the yes or no of this box cannot carry, so FALSE leaves it
  // to WebKit.
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) return FALSE;
  const bool with_cancel = type != WEBKIT_SCRIPT_DIALOG_ALERT;
  std::string message = webkit_script_dialog_get_message(dialog);
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM && message.empty()) {
    message = "Leave this page? Changes you made may not be saved.";
  }
  // The extra reference keeps the dialog valid after this handler has returned; the callback drops
  // it once the box is closed.
  webkit_script_dialog_ref(dialog);
  run_script_box(GTK_WINDOW(impl->window), impl->config.window.title, std::move(message),
                 with_cancel,
                 [dialog, with_cancel](bool ok) {
                   // An alert has no answer to set. For the others the answer must be set before
                   // close, which lets the page's script go on.
                   if (with_cancel) webkit_script_dialog_confirm_set_confirmed(dialog, ok);
                   webkit_script_dialog_close(dialog);
                   webkit_script_dialog_unref(dialog);
                 });
  return TRUE;
}

// --- Closing ------------------------------------------------------------------------------

// The close button asks the page first (its beforeunload can refuse); the view's "close"
// signal then ends the window.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* impl = static_cast<MainWindow::Impl*>(data);
  webkit_web_view_try_close(impl->view);
  // TRUE stops GTK from destroying the window itself, which would skip the page's say.
  return TRUE;
}

void on_view_close(WebKitWebView*, gpointer data) {
  auto* impl = static_cast<MainWindow::Impl*>(data);
  if (impl->window != nullptr) gtk_widget_destroy(impl->window);
}

void on_window_destroy(GtkWidget*, gpointer data) {
  auto* impl = static_cast<MainWindow::Impl*>(data);
  // Cleared first, so that bring_forward and the destructor leave the dead widget alone. closed
  // then keeps gtk_main_quit to one call, and to none when the destructor set it.
  impl->window = nullptr;
  if (impl->closed) return;
  impl->closed = true;
  gtk_main_quit();
}

// --- The page's process ending under it --------------------------------------------------

std::string_view termination_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "was ended by the program";
  }
  return "ended";
}

// The front end is loaded again where it stood; it asks for sign-in afresh, and the counter
// picks up the held copy of the bill that was on screen.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  auto* impl = static_cast<MainWindow::Impl*>(data);
  if (auto boot = current_boot_state()) {
    append_log_line(boot->log_path,
                    fmt::format("window: the page's process {}; loading the page again",
                                termination_text(reason)));
  }
  const char* uri = webkit_web_view_get_uri(view);
  // A null address, or one outside the program's pages, falls back to entry_uri.
  const std::string again = uri != nullptr && is_app_uri(uri) ? uri : impl->config.window.entry_uri;
  webkit_web_view_load_uri(view, again.c_str());
}

#ifdef RV_AUTOMATION
// --- Test build: the WebDriver session drives this one view -------------------------------

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<MainWindow::Impl*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* impl = static_cast<MainWindow::Impl*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "rivano");
  webkit_application_info_set_version(info, impl->config.version.major,
                                      impl->config.version.minor, impl->config.version.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), impl);
}
#endif

// Every window of the program (the main one and its dialogs) shows the product mark.
void use_window_icon() {
  const auto rgba = window_icon_rgba();
  GBytes* bytes = g_bytes_new_static(rgba.data(), rgba.size());
  // Eight bits for each of red, green, blue and alpha make 4 bytes a pixel, hence a row of
  // kWindowIconSize * 4 bytes; a size of 64 would give 256.
  GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSize,
                                              kWindowIconSize, kWindowIconSize * 4);
  g_bytes_unref(bytes);
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);
}

// The caller owns the result. The property list is read as name and value pairs up to the closing
// nullptr, so a new pair goes before it.
WebKitSettings* locked_down_settings() {
  WebKitSettings* settings = webkit_settings_new();
  g_object_set(settings, "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically",
               FALSE, "allow-file-access-from-file-urls", FALSE,
               "allow-universal-access-from-file-urls", FALSE, "allow-modal-dialogs", FALSE,
               "enable-back-forward-navigation-gestures", FALSE,
               "enable-write-console-messages-to-stdout", FALSE, nullptr);
  // The counter's pages need no GPU: drawn by the CPU, the page does not depend on the
  // machine's GL driver, whose faults (a software rasteriser's among them) kill the page.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

}  // namespace

MainWindow::MainWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Runs with impl_ still whole, because destroying the window calls on_window_destroy on it. The
// window goes first, and then the content manager and the context its view was using.
MainWindow::~MainWindow() {
  if (impl_->window != nullptr) {
    impl_->closed = true;  // torn down by the program, not closed by the user
    gtk_widget_destroy(impl_->window);
  }
  if (impl_->content != nullptr) g_object_unref(impl_->content);
  if (impl_->context != nullptr) g_object_unref(impl_->context);
}

// Needs GTK set up and runs on the main thread. It builds from the inside out: context, content
// manager, view, window; the first load comes when the handlers are connected.
std::unique_ptr<MainWindow> MainWindow::open(const AppConfig& config, WindowOptions options) {
  auto impl = std::make_unique<Impl>();
  impl->config = config;
  impl->options = std::move(options);
  // Stays valid when impl moves into the MainWindow at the end: the pointer moves, the object does
  // not.
  Impl* self = impl.get();

  const std::string data_dir = self->options.web_data_dir.string();
  const std::string cache_dir = (self->options.web_data_dir / "cache").string();
  g_mkdir_with_parents(data_dir.c_str(), 0700);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  self->context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // The page's date fields read and show the day first, as an Indian shop writes dates,
  // whatever the locale of the machine: the web view takes their order from this language.
  const gchar* languages[] = {"en-IN", nullptr};
  webkit_web_context_set_preferred_languages(self->context, languages);

  const std::string scheme{kAppScheme};
  // Secure makes the scheme count like https for the page; CORS-enabled lets cross-origin rules
  // apply to it instead of refusing such requests. serve_asset must be registered before the first
  // load, which asks for entry_uri.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(self->context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(self->context, scheme.c_str(), serve_asset, self,
                                         nullptr);

  // Stays false unless RV_AUTOMATION is defined, whatever the options say.
  bool automation = false;
#ifdef RV_AUTOMATION
  automation = self->options.automation;
  if (automation) {
    webkit_web_context_set_automation_allowed(self->context, TRUE);
    g_signal_connect(self->context, "automation-started", G_CALLBACK(on_automation_started),
                     self);
  }
#endif

  self->content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(self->content,
                                                                         kCommandHandler, nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(self->content,
                                                                         kDialogHandler, nullptr);
  // The part after "::" picks the handler by name, as in
  // script-message-with-reply-received::rivano. No page is loaded yet, so no message can slip in
  // before these connections.
  g_signal_connect(self->content,
                   fmt::format("script-message-with-reply-received::{}", kCommandHandler).c_str(),
                   G_CALLBACK(on_command_message), self);
  g_signal_connect(self->content,
                   fmt::format("script-message-with-reply-received::{}", kDialogHandler).c_str(),
                   G_CALLBACK(on_dialog_message), self);

  WebKitSettings* settings = locked_down_settings();
  // The context, the content manager and the automation flag can be given only at construction,
  // hence g_object_new with properties.
  self->view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", self->context, "user-content-manager", self->content,
      "settings", settings, "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  self->page = std::make_shared<WebViewPage>(self->view);

  g_signal_connect(self->view, "decide-policy", G_CALLBACK(on_decide_policy), self);
  g_signal_connect(self->view, "create", G_CALLBACK(on_create), self);
  g_signal_connect(self->view, "permission-request", G_CALLBACK(on_permission_request), self);
  g_signal_connect(self->view, "script-dialog", G_CALLBACK(on_script_dialog), self);
  g_signal_connect(self->view, "close", G_CALLBACK(on_view_close), self);
  g_signal_connect(self->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   self);

  const WindowConfig& shape = self->config.window;
  use_window_icon();
  self->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(self->window), shape.title.c_str());
  gtk_window_set_role(GTK_WINDOW(self->window), shape.label.c_str());
  gtk_window_set_default_size(GTK_WINDOW(self->window), shape.width, shape.height);
  // Only the two minimum fields are filled, and GDK_HINT_MIN_SIZE tells GTK to read just these.
  GdkGeometry limits{};
  limits.min_width = shape.min_width;
  limits.min_height = shape.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(self->window), nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(GTK_WINDOW(self->window), GTK_WIN_POS_CENTER);
  // The container takes over the new view's floating reference, so destroying the window releases
  // the view.
  gtk_container_add(GTK_CONTAINER(self->window), GTK_WIDGET(self->view));
  g_signal_connect(self->window, "delete-event", G_CALLBACK(on_delete_event), self);
  g_signal_connect(self->window, "destroy", G_CALLBACK(on_window_destroy), self);

  webkit_web_view_load_uri(self->view, shape.entry_uri.c_str());
  gtk_widget_show_all(self->window);
  gtk_window_present(GTK_WINDOW(self->window));
  gtk_widget_grab_focus(GTK_WIDGET(self->view));
  return std::unique_ptr<MainWindow>(new MainWindow(std::move(impl)));
}

void MainWindow::bring_forward() {
  // After the user closed the window there is nothing to show, and the call does nothing.
  if (impl_->window == nullptr) return;
  GtkWindow* window = GTK_WINDOW(impl_->window);
  gtk_window_deiconify(window);
  gtk_widget_show(impl_->window);
  gtk_window_present(window);
}

}  // namespace rv::desktop
