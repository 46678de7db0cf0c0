#pragma once
// One call of the page's command bridge, as the shell hands it to the dispatcher.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace rv::desktop {

struct Reply {
  bool ok;
  std::string json;  // the value's JSON text, or the error value's JSON text
};

// Called exactly once, from any thread.
using Responder = std::function<void(Reply)>;

// A sheet of paper in millimetres.
struct PaperSize {
  double width_mm = 0;
  double height_mm = 0;
};

// What the window prints without a dialog: to the named printer, or, with `pdf_path`, into a
// PDF file there. Without a paper size the print system's default paper is used.
struct PrintJob {
  std::string printer;
  std::string pdf_path;
  std::optional<PaperSize> paper;
};

// The outcome of a print job, once the print system took it whole: nothing, or the reason.
using PrintDone = std::function<void(std::expected<void, std::string>)>;

// The outcome of the print dialog: true when printed, false when the user cancelled it.
using DialogDone = std::function<void(std::expected<bool, std::string>)>;

// The calling window, as the commands that need it see it.
struct PageHost {
  virtual ~PageHost() = default;
  // Opens the system print dialog on the next turn of the main loop and returns at once;
  // the dialog starts with `paper` when given, else with the print system's default paper.
  // `done` is called once, on the main thread, when the dialog was cancelled or the job it
  // started has finished or failed.
  virtual void print_page(std::optional<PaperSize> paper, DialogDone done) = 0;
  // Hands the job to the main thread and returns at once; `done` is called once, on the main
  // thread, when the job has finished or failed (never when it is still running).
  virtual void print(PrintJob job, PrintDone done) = 0;
};

struct Call {
  std::string command;
  std::string args_json;
  std::shared_ptr<PageHost> window;
  Responder respond;
};

// Takes the call (starts its task, or runs a synchronous command and answers) and answers
// true; false when the name is no command: the call is left unanswered and the shell answers
// "Command {} not found" itself. Returns at once: never waits for a command task.
bool invoke_handler(Call&& call);

}  // namespace rv::desktop
