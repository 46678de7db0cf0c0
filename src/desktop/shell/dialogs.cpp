/*
 * Turns the page's JSON dialog requests into native GTK dialogs and their outcome back into JSON.
 * parse_dialog_request checks the whole request and yields a variant, run_dialog picks the message
 * box or the file chooser from it, and the dialog is shown without waiting. The answer comes later
 * through watch_dialog, whose DialogJob belongs to the signal connection and makes sure that one
 * answer goes out even if the dialog is destroyed unanswered. run_script_box uses the same
 * mechanism with a plain bool callback.
 */
#include "desktop/shell/dialogs.hpp"

#include <cctype>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "desktop/shell/envelope.hpp"

namespace rv::desktop {
namespace {

using nlohmann::json;

// File names on Linux can hold bytes that are not UTF-8. The replace handler substitutes them,
// where the default handler would throw.
std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Optional text option; a present value of another type is refused.
std::expected<std::optional<std::string>, std::string> text_option(const json& options,
                                                                   const char* key) {
  // The result has two layers: the outer error means a wrong type, the inner nullopt means the key
  // is absent or null. Callers must test both before using the text.
  const auto it = options.find(key);
  if (it == options.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) return std::unexpected(fmt::format("dialog option {} must be text", key));
  return it->get<std::string>();
}

std::expected<bool, std::string> flag_option(const json& options, const char* key) {
  const auto it = options.find(key);
  // Absent and null both count as false; a number or text such as "yes" is an error and is not
  // converted.
  if (it == options.end() || it->is_null()) return false;
  if (!it->is_boolean()) {
    return std::unexpected(fmt::format("dialog option {} must be true or false", key));
  }
  return it->get<bool>();
}

// Reads the filter list; no list gives an empty vector. One malformed entry refuses the whole
// request, so a dialog never opens with part of its filters.
std::expected<std::vector<FileFilter>, std::string> filters_option(const json& options) {
  std::vector<FileFilter> filters;
  const auto it = options.find("filters");
  if (it == options.end() || it->is_null()) return filters;
  constexpr const char* kBad = "dialog option filters must be a list of {name, extensions}";
  if (!it->is_array()) return std::unexpected(std::string{kBad});
  for (const json& item : *it) {
    if (!item.is_object()) return std::unexpected(std::string{kBad});
    const auto name = item.find("name");
    const auto extensions = item.find("extensions");
    if (name == item.end() || !name->is_string() || extensions == item.end() ||
        !extensions->is_array()) {
      return std::unexpected(std::string{kBad});
    }
    FileFilter filter{name->get<std::string>(), {}};
    for (const json& extension : *extensions) {
      if (!extension.is_string()) return std::unexpected(std::string{kBad});
      std::string text = extension.get<std::string>();
      // Removes one leading dot, so ".RVBAK" becomes "RVBAK" and extension_pattern does not
      // produce two dots. An empty text, or a lone ".", adds nothing.
      if (!text.empty() && text.front() == '.') text.erase(0, 1);
      if (!text.empty()) filter.extensions.push_back(std::move(text));
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

std::expected<DialogRequest, std::string> read_message_options(const json& options) {
  MessageDialogOptions out;
  auto message = text_option(options, "message");
  // The first test catches a message of the wrong type, the second a missing or null one. An empty
  // string passes both.
  if (!message) return std::unexpected(message.error());
  if (!*message) return std::unexpected(std::string{"dialog option message is required"});
  out.message = std::move(**message);
  auto title = text_option(options, "title");
  auto level = text_option(options, "kind");
  auto buttons = text_option(options, "buttons");
  auto ok_label = text_option(options, "okLabel");
  auto cancel_label = text_option(options, "cancelLabel");
  // All five are read first and checked here together; the first error in this order is the one
  // reported. After the loop each can be dereferenced without another test.
  for (const auto* read : {&title, &level, &buttons, &ok_label, &cancel_label}) {
    if (!*read) return std::unexpected(read->error());
  }
  out.title = *title;
  out.ok_label = *ok_label;
  out.cancel_label = *cancel_label;
  // Without a kind the level keeps its default, Info. Matching is exact, so "Warning" is refused.
  if (*level) {
    if (**level == "info") out.level = MessageLevel::Info;
    else if (**level == "warning") out.level = MessageLevel::Warning;
    else if (**level == "error") out.level = MessageLevel::Error;
    else return std::unexpected(fmt::format("unknown message kind \"{}\"", **level));
  }
  if (*buttons) {
    if (**buttons == "ok") out.buttons = MessageButtons::Ok;
    else if (**buttons == "ok_cancel") out.buttons = MessageButtons::OkCancel;
    else if (**buttons == "yes_no") out.buttons = MessageButtons::YesNo;
    else return std::unexpected(fmt::format("unknown message buttons \"{}\"", **buttons));
  }
  return out;
}

std::expected<DialogRequest, std::string> read_file_options(const json& options,
                                                            FileDialogMode mode) {
  FileDialogOptions out;
  out.mode = mode;
  auto title = text_option(options, "title");
  if (!title) return std::unexpected(title.error());
  auto default_path = text_option(options, "defaultPath");
  if (!default_path) return std::unexpected(default_path.error());
  auto filters = filters_option(options);
  if (!filters) return std::unexpected(filters.error());
  out.title = *title;
  out.default_path = *default_path;
  out.filters = std::move(*filters);
  // Both flags matter to an open dialog only. For a save they are not even type-checked, and stay
  // false whatever the page sent.
  if (mode == FileDialogMode::Open) {
    auto multiple = flag_option(options, "multiple");
    if (!multiple) return std::unexpected(multiple.error());
    auto directory = flag_option(options, "directory");
    if (!directory) return std::unexpected(directory.error());
    out.multiple = *multiple;
    out.directory = *directory;
  }
  return out;
}

// --- GTK ---------------------------------------------------------------------------------

// One open dialog. The answer goes out once: on a response, or, when the dialog goes away
// without one (its window destroyed), as the cancelled answer.
struct DialogJob {
  // Gets whether the choice was affirmative, and the dialog, which is null when it went away
  // without a response.
  std::function<void(bool, GtkDialog*)> answer;
  bool answered = false;
};

// Answers first and destroys afterwards, because the file chooser's callback still reads the
// chosen names from the live dialog. The flag is set before the callback runs, so a further
// response is ignored and free_job does not answer again.
void on_job_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* job = static_cast<DialogJob*>(data);
  if (job->answered) return;
  job->answered = true;
  // The three affirmative codes cover all dialogs built here. Cancel, No and closing the window
  // (GTK_RESPONSE_DELETE_EVENT) fall through to false.
  job->answer(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES ||
                  response == GTK_RESPONSE_ACCEPT,
              dialog);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Runs when GLib releases the signal closure, which happens once the dialog is destroyed. It is
// the only place a job is deleted, and it supplies the cancelled answer if no response came, for
// example when the parent took the dialog down with it.
void free_job(gpointer data, GClosure*) {
  auto* job = static_cast<DialogJob*>(data);
  if (!job->answered) job->answer(false, nullptr);
  delete job;
}

// Hands the new job to the signal connection, which frees it through free_job. Call it once for
// each dialog: a second connection would have its own job and answer too.
void watch_dialog(GtkWidget* dialog, std::function<void(bool, GtkDialog*)> answer) {
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_job_response),
                        new DialogJob{std::move(answer)}, free_job, GConnectFlags{});
}

void show_message(GtkWindow* parent, const MessageDialogOptions& options, Responder respond) {
  // Error and warning levels decide the icon first. An Info message shows the information icon
  // with a single OK button, but the question icon when there is something to choose.
  const GtkMessageType type = options.level == MessageLevel::Error     ? GTK_MESSAGE_ERROR
                              : options.level == MessageLevel::Warning ? GTK_MESSAGE_WARNING
                              : options.buttons == MessageButtons::Ok  ? GTK_MESSAGE_INFO
                                                                       : GTK_MESSAGE_QUESTION;
  // The "%s" keeps percent signs in the page's text from being read as format directives. With a
  // title, the title is the headline and the message goes below it as secondary text; without one
  // the message itself is the headline.
  GtkWidget* dialog = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             type, GTK_BUTTONS_NONE, "%s",
                                             options.title ? options.title->c_str()
                                                           : options.message.c_str());
  if (options.title) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             options.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), options.title->c_str());
  }
  const bool yes_no = options.buttons == MessageButtons::YesNo;
  // The page's labels take precedence over the defaults, where the underscore marks the mnemonic
  // key.
  const char* cancel = options.cancel_label ? options.cancel_label->c_str() : yes_no ? "_No" : "_Cancel";
  const char* ok = options.ok_label ? options.ok_label->c_str() : yes_no ? "_Yes" : "_OK";
  if (options.buttons != MessageButtons::Ok) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), cancel, GTK_RESPONSE_CANCEL);
  }
  // The affirmative button sends GTK_RESPONSE_OK even when it reads Yes, so one default response
  // serves every button set.
  gtk_dialog_add_button(GTK_DIALOG(dialog), ok, GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  // "true" and "false" are complete JSON values already and need no dump. Cancelling is still a
  // successful reply, not an error.
  watch_dialog(dialog, [respond = std::move(respond)](bool chosen, GtkDialog*) {
    respond(Reply{true, chosen ? "true" : "false"});
  });
  gtk_widget_show(dialog);
}

void show_file_chooser(GtkWindow* parent, const FileDialogOptions& options, Responder respond) {
  const bool save = options.mode == FileDialogMode::Save;
  // Save is tested first, so the directory flag affects open dialogs only.
  const GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* default_title = save ? "Save" : options.directory ? "Choose a folder" : "Open";
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      options.title ? options.title->c_str() : default_title, parent, action, "_Cancel",
      GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // Limits the choice to local files, since the answer is made of file system paths.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, !save && options.multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  for (const FileFilter& filter : options.filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, extension_pattern(extension).c_str());
    }
    // The chooser takes over the new filter's floating reference, so nothing is released here.
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
  // A directory becomes the starting folder in either mode. Otherwise a save splits the path:
  // "/home/a/export.csv" starts in "/home/a" with the name "export.csv" filled in. An open dialog
  // preselects the file if it exists and ignores the path if it does not.
  if (options.default_path && !options.default_path->empty()) {
    const std::string& path = *options.default_path;
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, path.c_str());
    } else if (save) {
      gchar* folder = g_path_get_dirname(path.c_str());
      gchar* name = g_path_get_basename(path.c_str());
      // For a bare "export.csv" the folder part is ".", so the absolute-path test leaves the
      // chooser's folder alone and only the name is filled in.
      if (g_path_is_absolute(path.c_str()) && g_file_test(folder, G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, folder);
      }
      gtk_file_chooser_set_current_name(chooser, name);
      g_free(folder);
      g_free(name);
    } else if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
      gtk_file_chooser_set_filename(chooser, path.c_str());
    }
  }
  // Copied into the callback because options belongs to the caller and is gone by the time the
  // user answers.
  const bool multiple = !save && options.multiple;
  watch_dialog(dialog, [respond = std::move(respond), multiple](bool chosen, GtkDialog* shown) {
    std::vector<std::string> paths;
    if (chosen && shown != nullptr) {
      // The list and its strings belong to the caller. Each name is copied into paths before
      // g_slist_free_full releases both.
      GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(shown));
      for (GSList* item = files; item != nullptr; item = item->next) {
        paths.emplace_back(static_cast<const char*>(item->data));
      }
      g_slist_free_full(files, g_free);
    }
    // After a cancel paths is empty, so the page gets a successful reply holding null.
    respond(Reply{true, chosen_paths_json(paths, multiple)});
  });
  gtk_widget_show(dialog);
}

}  // namespace

std::expected<DialogRequest, std::string> parse_dialog_request(std::string_view text) {
  json request;
  try {
    request = json::parse(text);
  } catch (const json::exception&) {
    return std::unexpected(std::string{"the dialog request is not JSON"});
  }
  if (!request.is_object()) {
    return std::unexpected(std::string{"the dialog request must be an object {kind, options}"});
  }
  const auto kind = request.find("kind");
  const auto options_it = request.find("options");
  // Missing or null options count as an empty object. That is enough for "open" and "save", while
  // "message" then fails for want of its text.
  const json options =
      options_it == request.end() || options_it->is_null() ? json::object() : *options_it;
  if (!options.is_object()) return std::unexpected(std::string{"dialog options must be an object"});
  if (kind == request.end() || !kind->is_string()) {
    return std::unexpected(std::string{"the dialog request has no kind"});
  }
  const std::string name = kind->get<std::string>();
  if (name == "message") return read_message_options(options);
  if (name == "open") return read_file_options(options, FileDialogMode::Open);
  if (name == "save") return read_file_options(options, FileDialogMode::Save);
  return std::unexpected(fmt::format("unknown dialog kind \"{}\"", name));
}

std::string extension_pattern(std::string_view extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    // The character functions are undefined for negative values, which a plain char can hold for
    // bytes above 127.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

std::string chosen_paths_json(const std::vector<std::string>& paths, bool multiple) {
  // Tested before multiple, so a cancelled multiple choice gives null and not an empty list.
  if (paths.empty()) return "null";
  // With multiple set, even a single path is sent as a list: "/x" becomes ["/x"].
  if (multiple) return dump(json(paths));
  return dump(json(paths.front()));
}

// The request lives only until this returns, while the dialog stays open; the callbacks therefore
// capture values and no reference into the request.
void run_dialog(GtkWindow* parent, DialogRequest request, Responder respond) {
  if (const auto* message = std::get_if<MessageDialogOptions>(&request)) {
    show_message(parent, *message, std::move(respond));
  } else {
    show_file_chooser(parent, std::get<FileDialogOptions>(request), std::move(respond));
  }
}

void run_script_box(GtkWindow* parent, const std::string& program_title, std::string message,
                    bool with_cancel, std::function<void(bool)> done) {
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      with_cancel ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
      message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), program_title.c_str());
  gtk_window_set_role(GTK_WINDOW(dialog), with_cancel ? "confirm" : "notice");
  // Escape closes the box, which answers as No does (GTK_RESPONSE_DELETE_EVENT).
  if (with_cancel) gtk_dialog_add_button(GTK_DIALOG(dialog), "_No", GTK_RESPONSE_NO);
  GtkWidget* yes = gtk_dialog_add_button(GTK_DIALOG(dialog), with_cancel ? "_Yes" : "_OK",
                                         with_cancel ? GTK_RESPONSE_YES : GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog),
                                  with_cancel ? GTK_RESPONSE_YES : GTK_RESPONSE_OK);
  watch_dialog(dialog, [done = std::move(done)](bool chosen, GtkDialog*) { done(chosen); });
  gtk_widget_show(dialog);
  // Focus goes to the affirmative button, so Enter means Yes or OK unless the user moves it.
  gtk_widget_grab_focus(yes);
}

}  // namespace rv::desktop
