#pragma once
// Printing on Linux: GTK's printer list (the CUPS queues) and WebKitGTK's print operation,
// which prints the web view's current page under its print style sheet, without a dialog, to
// a printer or, through GTK's file printer, into a PDF file.
//
// Everything here runs on the main thread (GTK and the web view live there); the commands
// reach it through run_on_main_thread and wait for the answer on their own task.
#include <functional>
#include <string>
#include <vector>

#include "desktop/frame/call.hpp"

typedef struct _GtkPageSetup GtkPageSetup;
typedef struct _WebKitWebView WebKitWebView;

namespace rv::desktop {

struct PrinterEntry {
  std::string name;  // the queue's system name, as print_to takes it
  bool is_default = false;
};

// Runs `work` on the main thread: at once when called there, else on the next turn of its
// loop.
void run_on_main_thread(std::function<void()> work);

// Main thread. The computer's printers in the order the print system lists them, without
// GTK's own virtual ones ("Print to File"); asks the system again on every call. `done` is
// called once, possibly before this returns.
void list_printers_now(std::function<void(std::vector<PrinterEntry>)> done);

// Main thread. The page setup of a job: the paper when given (else GTK's default paper) with
// all four margins 0, since the page's own style sheet places the content. The caller owns
// the result (g_object_unref).
GtkPageSetup* page_setup_for(const std::optional<PaperSize>& paper);

// Main thread. Prints the view's current page as the job says and calls `done` once the
// print operation has "finished" (an error when it "failed" first). A printer that is not
// (or no longer) on the computer: "Printer "{}" is not on this computer".
void print_web_view(WebKitWebView* view, PrintJob job, PrintDone done);

// Main thread. On the next idle turn opens the system print dialog over the view's window,
// starting with `paper` (no margins) when given; the user chooses printer, paper and copies
// there. `done` gets false when the dialog was cancelled, true once the job it started has
// finished, or the reason it failed.
void run_print_dialog_later(WebKitWebView* view, const std::optional<PaperSize>& paper, DialogDone done);

}  // namespace rv::desktop
