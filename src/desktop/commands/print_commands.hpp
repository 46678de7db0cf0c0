#pragma once
// Printing the window's current page without a dialog: the printers of this computer, a
// print straight to one of them, and a PDF file. The page has already laid the document out
// in its print root with its own print style sheet; these print whatever the window shows.
// list_printers and print_to take no start-up state and no session, so they work after a
// failed start too; save_pdf writes a file and needs a signed-in session. None of them logs.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/wire/reader.hpp"
#include "desktop/frame/command_row.hpp"
#include "desktop/shell/printing.hpp"

namespace rv::desktop::commands {

// A paper given as width_mm and height_mm, each a number or null or absent.
struct PaperArgs {
  std::optional<double> width_mm;
  std::optional<double> height_mm;
};

struct PrintToArgs {
  std::string printer;
  std::optional<double> width_mm;
  std::optional<double> height_mm;
};

struct SavePdfArgs {
  std::string token;
  std::string path;
  double width_mm = 0;
  double height_mm = 0;
};

// How the print dialog ended without printing (a print answers null).
enum class DialogEnd : std::uint8_t { Cancelled };

}  // namespace rv::desktop::commands

namespace rv::app::wire {
template <>
struct WireEnum<desktop::commands::DialogEnd> {
  static constexpr std::array<std::string_view, 1> names{"cancelled"};
};
template <>
const RecordSpec<desktop::PrinterEntry>& WireRecord<desktop::PrinterEntry>::layout();
template <>
const RecordSpec<desktop::commands::PaperArgs>& WireRecord<desktop::commands::PaperArgs>::layout();
template <>
const RecordSpec<desktop::commands::PrintToArgs>& WireRecord<desktop::commands::PrintToArgs>::layout();
template <>
const RecordSpec<desktop::commands::SavePdfArgs>& WireRecord<desktop::commands::SavePdfArgs>::layout();
}  // namespace rv::app::wire

namespace rv::desktop::commands {

// No arguments. Every printer as {name, is_default}, in the print system's order; [] when
// there is none. Internal "The printer list did not come" when the main thread does not
// answer within 20 seconds.
void list_printers(HandCall<NoArgs, std::vector<PrinterEntry>>&& call);

// printer (text), width_mm and height_mm (numbers above 0, or null or absent: the paper is
// set only when both are given). Answers null once the print system has taken the whole job
// (the print operation's "finished"), never before. Internal, with the text unchanged:
// "Printer "{}" is not on this computer", "no window", the print system's reason, or "The
// printer did not answer" after 60 seconds.
void print_to(HandCall<PrintToArgs, void>&& call);

// token, path (an absolute file path outside the data and backup folders), width_mm, height_mm.
// Writes the PDF to a new temporary sibling of its own (storage::create_temporary_sibling),
// waits for the job to finish, syncs it and renames it over the path, so a failure leaves an
// older file at the path whole and no other file beside it is touched. Answers true. Refusals:
// Validation "Choose where to save the PDF" (empty or relative path), refuse_private_target's
// sentence, "The paper size must be above 0 mm"; Internal "Could
// not create the PDF: {}" (no window, the print system's reason, the rename), or "The PDF was
// not written — try Print → Save as PDF" when the job did not finish within 25 seconds or
// left an empty file.
void save_pdf(HandCall<SavePdfArgs, bool>&& call);

// width_mm and height_mm (numbers above 0, or null or absent: the paper is set only when both
// are given). Runs inline on the main thread: opens the system print dialog for the calling
// window, starting with that paper (else the print system's default), and answers once it is
// done with the page: null when printed, "cancelled" when the user closed the dialog, or
// Internal with the print system's reason. The page keeps the document in its print root
// until then.
void print_page(HandCall<PaperArgs, std::optional<DialogEnd>>&& call);

inline constexpr CommandRow kPrintCommands[] = {
    handwritten<&list_printers>("list_printers"),
    handwritten<&print_to>("print_to"),
    handwritten<&save_pdf>("save_pdf"),
    handwritten<&print_page>("print_page", RunOn::Caller),
};

}  // namespace rv::desktop::commands
