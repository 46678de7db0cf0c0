#pragma once
// The dialog facility of the page: native GTK message, open-file and save-file dialogs.
//
// window.webkit.messageHandlers.rivano_dialog.postMessage({kind, options}) resolves with the
// bridge's envelope ({"ok":true,"value":…} / {"ok":false,"error":"<text>"}):
//   kind "message": options {message (text, required), title, kind ("info" | "warning" |
//       "error"), buttons ("ok" | "ok_cancel" | "yes_no"; default "ok"), okLabel,
//       cancelLabel}; value true when OK or Yes was chosen, false otherwise.
//   kind "open": options {title, multiple (bool), directory (bool, a folder picker),
//       filters [{name, extensions: ["rvbak", …]}], defaultPath}; value null when
//       cancelled, else the chosen path, or a list of paths when `multiple` is true.
//   kind "save": options {title, filters, defaultPath}; value null or the chosen path.
// Unknown option keys are ignored; a key of the wrong type is refused with a plain text.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtk/gtk.h>

#include "desktop/frame/call.hpp"

namespace rv::desktop {

enum class MessageLevel { Info, Warning, Error };
enum class MessageButtons { Ok, OkCancel, YesNo };

struct MessageDialogOptions {
  std::string message;
  std::optional<std::string> title;
  MessageLevel level = MessageLevel::Info;
  MessageButtons buttons = MessageButtons::Ok;
  std::optional<std::string> ok_label;
  std::optional<std::string> cancel_label;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

enum class FileDialogMode { Open, Save };

struct FileDialogOptions {
  FileDialogMode mode = FileDialogMode::Open;
  std::optional<std::string> title;
  bool multiple = false;
  bool directory = false;
  std::vector<FileFilter> filters;
  std::optional<std::string> default_path;
};

using DialogRequest = std::variant<MessageDialogOptions, FileDialogOptions>;

// Reads {kind, options} (JSON text). The error is the plain text answered to the page.
std::expected<DialogRequest, std::string> parse_dialog_request(std::string_view json);

// A case-insensitive glob for one extension: "rvbak" -> "*.[rR][vV][bB][aA][kK]".
std::string extension_pattern(std::string_view extension);

// The answer's JSON value for the chosen paths: null when none, a string, or a list when
// `multiple`.
std::string chosen_paths_json(const std::vector<std::string>& paths, bool multiple);

// Shows the dialog modal to `parent` without blocking the main loop and answers once through
// `respond` on the main thread. Call on the main thread.
void run_dialog(GtkWindow* parent, DialogRequest request, Responder respond);

// The system's box for the page's alert (OK) and its yes/no questions (confirm, and leaving a
// page that holds unsaved work): titled with the program's name, the page's text as the
// question, Enter on the focused button, Escape answering no. `done` gets true for OK or Yes.
// The question's window has the role "confirm", the alert's "notice". Call on the main thread.
void run_script_box(GtkWindow* parent, const std::string& program_title, std::string message,
                    bool with_cancel, std::function<void(bool)> done);

}  // namespace rv::desktop
