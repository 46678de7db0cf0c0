/*
 * Prints a web view through WebKit's print operation, either straight to a named printer or PDF
 * file or through the system dialog, and lists printers through GTK. The work is asynchronous: a
 * call puts its state on the heap, passes it to GLib as the callback's data, and reports through a
 * completion function when the last signal arrives. In both printing paths the "failed" handler
 * only stores a text and the outcome is decided at "finished", so a failed job is answered once.
 * Much of the care here goes into who frees that state and when.
 */
#include "desktop/shell/printing.hpp"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include <algorithm>
#include <expected>
#include <memory>
#include <utility>

namespace rv::desktop {
namespace {

// GTK's file printer: with an output URI it writes the job there in the format asked for.
constexpr const char* kFilePrinter = "Print to File";

// Settings that send a job into a PDF file at `path` through GTK's file printer; the caller
// owns them.
std::expected<GtkPrintSettings*, std::string> file_print_settings(const std::string& path) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (uri == nullptr) {
    std::string why = error != nullptr ? error->message : "not a file path";
    g_clear_error(&error);
    return std::unexpected(std::move(why));
  }
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, kFilePrinter);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  g_free(uri);
  return settings;
}

// Returning G_SOURCE_REMOVE makes the work run once; GLib then calls free_work to delete the
// function.
gboolean run_work(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void free_work(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// Lives on the heap from list_printers_now until end_listing, which takes it back and deletes it.
struct Listing {
  std::vector<PrinterEntry> printers;
  std::function<void(std::vector<PrinterEntry>)> done;
};

// FALSE tells GTK to go on with the next printer; TRUE would end the enumeration early, so even a
// skipped printer returns FALSE.
gboolean take_printer(GtkPrinter* printer, gpointer data) {
  auto* listing = static_cast<Listing*>(data);
  if (gtk_printer_is_virtual(printer)) return FALSE;
  listing->printers.push_back({gtk_printer_get_name(printer), gtk_printer_is_default(printer) != FALSE});
  return FALSE;
}

// GTK calls this once, when every print backend has listed its printers.
void end_listing(gpointer data) {
  std::unique_ptr<Listing> listing(static_cast<Listing*>(data));
  listing->done(std::move(listing->printers));
}

// One print operation from its start to its "finished" signal, which always comes, after
// "failed" when the job failed.
struct Running {
  WebKitPrintOperation* operation = nullptr;
  PrintDone done;
  // Empty means success, which is why on_failed puts its own text in place of a missing or empty
  // message.
  std::string error;
};

void on_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  auto* running = static_cast<Running*>(data);
  running->error = error != nullptr && error->message != nullptr && *error->message != '\0'
                       ? error->message
                       : "the print failed";
}

void on_finished(WebKitPrintOperation* operation, gpointer data) {
  // Takes ownership back from the signal data, so the state is deleted even though the operation
  // may live a little longer.
  std::unique_ptr<Running> running(static_cast<Running*>(data));
  // Both handlers hold the pointer about to be deleted, so they are disconnected before anything
  // else happens.
  g_signal_handlers_disconnect_by_data(operation, data);
  if (running->error.empty()) {
    running->done({});
  } else {
    running->done(std::unexpected(std::move(running->error)));
  }
  // Releases the reference start_operation got from webkit_print_operation_new and left for this
  // handler.
  g_object_unref(operation);
}

// Borrows the settings: the operation takes its own reference, and the caller still releases the
// one it holds. Handlers are connected before printing starts, so that no signal is missed.
void start_operation(WebKitWebView* view, GtkPrintSettings* settings,
                     const std::optional<PaperSize>& paper, PrintDone done) {
  GtkPageSetup* setup = page_setup_for(paper);
  WebKitPrintOperation* operation = webkit_print_operation_new(view);
  webkit_print_operation_set_print_settings(operation, settings);
  webkit_print_operation_set_page_setup(operation, setup);
  g_object_unref(setup);
  auto* running = new Running{operation, std::move(done), {}};
  g_signal_connect(operation, "failed", G_CALLBACK(on_failed), running);
  g_signal_connect(operation, "finished", G_CALLBACK(on_finished), running);
  webkit_print_operation_print(operation);
}

// The dialog's operation: its "finished" may come before or after the dialog returns.
struct DialogRun {
  WebKitPrintOperation* operation = nullptr;
  GtkWindow* parent = nullptr;
  DialogDone done;
  std::string error;
  bool finished = false;
  bool printing = false;  // the user chose Print
  bool answered = false;

  // Lets the first outcome through and drops later ones, so done runs at most once.
  void answer(std::expected<bool, std::string> outcome) {
    if (answered) return;
    answered = true;
    done(std::move(outcome));
  }
  void settle() {
    if (!error.empty()) return answer(std::unexpected(error));
    answer(true);
  }
};
using SharedDialogRun = std::shared_ptr<DialogRun>;

void on_dialog_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  auto& run = *static_cast<SharedDialogRun*>(data);
  run->error = error != nullptr && error->message != nullptr && *error->message != '\0' ? error->message
                                                                                       : "the print failed";
}

void on_dialog_finished(WebKitPrintOperation*, gpointer data) {
  auto& run = *static_cast<SharedDialogRun*>(data);
  run->finished = true;
  // While the dialog is still open, the user's choice is unknown, so the signal is only noted.
  // Settling here regardless would report a cancelled dialog as printed.
  if (run->printing) run->settle();
}

// GLib calls this when a handler is disconnected or its operation is destroyed; it drops that
// handler's share of the run.
void free_dialog_run(gpointer data, GClosure*) { delete static_cast<SharedDialogRun*>(data); }

#ifdef RV_AUTOMATION
// Test build only: with RV_E2E_PRINT_FILE set, the dialog is answered at once as a user who
// chose "Print to File" into that file and pressed Print would answer it, so the end-to-end
// suites read what the dialog's page setup gives on paper. False when not asked for.
bool print_dialog_to_test_file(const SharedDialogRun& run) {
  const char* path = g_getenv("RV_E2E_PRINT_FILE");
  if (path == nullptr || *path == '\0') return false;
  auto settings = file_print_settings(path);
  if (!settings) {
    run->answer(std::unexpected(std::move(settings).error()));
    return true;
  }
  webkit_print_operation_set_print_settings(run->operation, *settings);
  g_object_unref(*settings);
  // Set before printing starts, so a "finished" raised during the call below already settles the
  // run.
  run->printing = true;
  webkit_print_operation_print(run->operation);
  return true;
}
#endif

gboolean show_print_dialog(gpointer data) {
  SharedDialogRun run = *static_cast<SharedDialogRun*>(data);
  g_signal_connect_data(run->operation, "failed", G_CALLBACK(on_dialog_failed), new SharedDialogRun(run),
                        free_dialog_run, GConnectFlags{});
  g_signal_connect_data(run->operation, "finished", G_CALLBACK(on_dialog_finished), new SharedDialogRun(run),
                        free_dialog_run, GConnectFlags{});
#ifdef RV_AUTOMATION
  if (print_dialog_to_test_file(run)) return G_SOURCE_REMOVE;
#endif
  // Blocks in a nested main loop until the user answers, so other callbacks, including "finished",
  // can run before it returns.
  const WebKitPrintOperationResponse response = webkit_print_operation_run_dialog(run->operation, run->parent);
  if (response == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
    run->answer(false);
  } else {
    run->printing = true;
    // If "finished" came during the dialog, no later signal will settle the run, so it is done
    // here. Otherwise on_dialog_finished does it, now that printing is set.
    if (run->finished) run->settle();
  }
  return G_SOURCE_REMOVE;
}

// The idle source's destroy notify: runs after show_print_dialog returns, or without it if the
// source is removed first.
void free_shown_dialog(gpointer data) {
  auto* run = static_cast<SharedDialogRun*>(data);
  // The operation keeps the handlers (and so the run) until it goes.
  g_object_unref((*run)->operation);
  if ((*run)->parent != nullptr) g_object_unref((*run)->parent);
  delete run;
}

}  // namespace

void run_print_dialog_later(WebKitWebView* view, const std::optional<PaperSize>& paper, DialogDone done) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  auto run = std::make_shared<DialogRun>();
  run->operation = webkit_print_operation_new(view);
  if (paper) {
    GtkPageSetup* setup = page_setup_for(paper);
    webkit_print_operation_set_page_setup(run->operation, setup);
    g_object_unref(setup);
  }
  // The extra reference keeps the window object valid until the idle turn. A view outside any
  // window gives a dialog without a parent.
  run->parent = GTK_IS_WINDOW(top) ? GTK_WINDOW(g_object_ref(top)) : nullptr;
  run->done = std::move(done);
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, show_print_dialog, new SharedDialogRun(std::move(run)), free_shown_dialog);
}

void run_on_main_thread(std::function<void()> work) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_work,
                             new std::function<void()>(std::move(work)), free_work);
}

void list_printers_now(std::function<void(std::vector<PrinterEntry>)> done) {
  // The last argument, FALSE, tells GTK not to block until the listing is complete, so end_listing
  // may run after this returns and the state cannot sit on the stack.
  gtk_enumerate_printers(take_printer, new Listing{{}, std::move(done)}, end_listing, FALSE);
}

GtkPageSetup* page_setup_for(const std::optional<PaperSize>& paper) {
  GtkPageSetup* setup = gtk_page_setup_new();
  if (paper) {
    GtkPaperSize* size = gtk_paper_size_new_custom("rivano", "Document", paper->width_mm,
                                                   paper->height_mm, GTK_UNIT_MM);
    gtk_page_setup_set_paper_size(setup, size);
    // Portrait keeps width and height as given: 210 by 148 stays 210 wide, where landscape would
    // swap the two.
    gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_paper_size_free(size);
  }
  gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_MM);
  return setup;
}

void print_web_view(WebKitWebView* view, PrintJob job, PrintDone done) {
  if (!job.pdf_path.empty()) {
    auto settings = file_print_settings(job.pdf_path);
    // A path that cannot become a URI is answered at once, before an operation exists.
    if (!settings) return done(std::unexpected(std::move(settings).error()));
    start_operation(view, *settings, job.paper, std::move(done));
    g_object_unref(*settings);
    return;
  }
  GtkPrintSettings* settings = gtk_print_settings_new();
  // Look the printer up first: the print operation would fall back to another printer, or
  // fail with a text that names no printer.
  gtk_print_settings_set_printer(settings, job.printer.c_str());
  // The listing may end after the caller has let go of the view; this reference and the settings
  // are both released at the end of the callback.
  g_object_ref(view);
  list_printers_now([view, settings, job = std::move(job), done = std::move(done)](
                        std::vector<PrinterEntry> printers) mutable {
    // Names must match exactly, including case. GTK's virtual printers were left out of the list,
    // so they count as not found.
    const bool found = std::ranges::any_of(printers, [&](const PrinterEntry& p) { return p.name == job.printer; });
    if (found) {
      start_operation(view, settings, job.paper, std::move(done));
    } else {
      done(std::unexpected(fmt::format("Printer \"{}\" is not on this computer", job.printer)));
    }
    g_object_unref(settings);
    g_object_unref(view);
  });
}

}  // namespace rv::desktop
