/*
 * Turns the print system's callbacks into command answers. Printing to a named printer and writing
 * a PDF share one path: a job goes to the window, and the calling thread waits for its outcome up
 * to a deadline. The PDF path then waits for the file to settle and moves it into place. The
 * dialog print does not wait; its callback carries the call and answers later. The record layouts
 * at the end define how arguments and printer entries are read from and written to the wire.
 */
#include "desktop/commands/print_commands.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "app/files/save_target.hpp"
#include "app/base/guards.hpp"
#include "app/wire/outside_text.hpp"
#include "app/wire/reader.hpp"
#include "desktop/frame/one_shot.hpp"
#include "desktop/shell/printing.hpp"
#include "storage/durable_file.hpp"
#include "storage/user_files.hpp"

namespace rv::desktop::commands {
namespace {

using Clock = std::chrono::steady_clock;
using PrintOutcome = std::expected<void, std::string>;

constexpr auto kListLimit = std::chrono::seconds(20);
constexpr auto kPrinterLimit = std::chrono::seconds(60);
// Ten seconds for the job to start and fifteen for it to be written.
constexpr auto kPdfLimit = std::chrono::seconds(25);
// A success takes two equal reads, so wait_for_written_file spends at least two of these pauses,
// 300 ms.
constexpr auto kPdfPoll = std::chrono::milliseconds(150);
// A finished job has closed its file; this only covers a slow file system.
constexpr auto kPdfSettle = std::chrono::seconds(3);

constexpr std::string_view kPdfNotWritten = "The PDF was not written — try Print → Save as PDF";

// Puts a lower-level reason behind one common opening: "no window" becomes "Could not create the
// PDF: no window".
app::AppError pdf_error(std::string_view why) {
  return app::AppError::internal(fmt::format("Could not create the PDF: {}", why));
}

// The job's outcome, or none when it did not come by the deadline.
std::optional<PrintOutcome> print_and_wait(PageHost& window, PrintJob job, Clock::time_point deadline) {
  // The callback holds its own copy of reply, so an outcome that comes after the deadline still
  // has a live object to go to.
  auto reply = OneShot<PrintOutcome>::make();
  window.print(std::move(job), [reply](PrintOutcome outcome) { reply->send(std::move(outcome)); });
  return reply->wait_until(deadline);
}

// A size of two sides above 0; either missing or not above 0 gives none.
std::optional<PaperSize> paper_of(std::optional<double> width, std::optional<double> height) {
  // Written as !(x > 0) so that NaN is refused along with 0 and negatives; isfinite then refuses
  // infinity. 210 and 297 give a size, while 80 with no height gives none.
  if (!width || !height || !(*width > 0) || !(*height > 0) || !std::isfinite(*width) || !std::isfinite(*height)) {
    return std::nullopt;
  }
  return PaperSize{*width, *height};
}

// The size of a file that can be read, else none.
std::optional<std::uintmax_t> size_of(const std::filesystem::path& path) {
  // The error_code overload reports a missing or unreadable file without throwing.
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

// The finished job's file, once its size is above 0 and the same on two reads in a row.
bool wait_for_written_file(const std::filesystem::path& path, Clock::time_point deadline) {
  // Starts empty, so the first read can never match. Reads of 0, 4096 and 4096 bytes succeed on
  // the third; a failed read empties it again, and two more equal reads are then needed.
  std::optional<std::uintmax_t> before;
  do {
    std::this_thread::sleep_for(kPdfPoll);
    const auto size = size_of(path);
    if (size && *size > 0 && before == size) return true;
    before = size;
  } while (Clock::now() < deadline);
  return false;
}

// All checks come before the temporary file is made, so a refused request leaves nothing on disk.
// From then on, each failure removes that file before it answers.
app::AppResult<bool> write_pdf(const CommandContext& cx, SavePdfArgs args) {
  auto actor = app::require_session(*cx.app, args.token);
  if (!actor) return std::unexpected(std::move(actor).error());
  const std::filesystem::path dest(args.path);
  if (args.path.empty() || !dest.is_absolute() || !dest.has_filename()) {
    return std::unexpected(app::AppError::validation("Choose where to save the PDF"));
  }
  // Despite its name, refused converts to true when the target is allowed; only the error case
  // returns.
  if (auto refused = app::refuse_private_target(*cx.app, dest); !refused) return std::unexpected(refused.error());
  // Unlike the two print commands, which pass on an empty size, a PDF needs a real one.
  const auto paper = paper_of(args.width_mm, args.height_mm);
  if (!paper) return std::unexpected(app::AppError::validation("The paper size must be above 0 mm"));
  if (!cx.window) return std::unexpected(pdf_error("no window"));

  // The job writes into a file made for it here: nothing of the user's beside the path is
  // touched, whatever its name.
  auto made = storage::create_temporary_sibling(dest);
  if (!made) return std::unexpected(pdf_error(made.error().message()));
  const std::filesystem::path partial = made->path;
  std::error_code ignored;
  // Our handle is closed before the job writes to the file by its path. The file stays behind
  // empty, which is why wait_for_written_file does not accept a size of 0.
  if (auto failed = made->file.close()) {
    std::filesystem::remove(partial, ignored);
    return std::unexpected(pdf_error(failed.message()));
  }
  // One deadline covers both the job and the settling. A job done after 5 seconds leaves the file
  // until second 8; one done after 24 seconds leaves it only until second 25.
  const auto deadline = Clock::now() + kPdfLimit;
  const auto outcome = print_and_wait(*cx.window, PrintJob{"", partial.string(), paper}, deadline);
  // A failed removal is ignored, so the caller gets the error that stopped the work.
  const auto give_up = [&](app::AppError error) -> app::AppResult<bool> {
    std::filesystem::remove(partial, ignored);
    return std::unexpected(std::move(error));
  };
  // Two layers: an empty optional means no outcome came in time, while an error inside it is the
  // print system's own reason.
  if (!outcome) return give_up(app::AppError::internal(std::string(kPdfNotWritten)));
  if (!*outcome) return give_up(pdf_error(outcome->error()));
  if (!wait_for_written_file(partial, std::min(deadline, Clock::now() + kPdfSettle))) return give_up(app::AppError::internal(std::string(kPdfNotWritten)));
  // The contents are synced before the rename, so dest never names a file whose data has not been
  // flushed. After the rename, partial is gone and needs no removal.
  if (auto failed = storage::sync_file(partial)) return give_up(pdf_error(failed.message()));
  if (auto failed = storage::rename_durably(partial, dest)) return give_up(pdf_error(failed.message()));
  return true;
}

}  // namespace

// Blocks its own thread while the main thread gathers the list, so it must not be run on the main
// thread, where it could hold up the very work it waits for.
void list_printers(HandCall<NoArgs, std::vector<PrinterEntry>>&& call) {
  auto reply = OneShot<std::vector<PrinterEntry>>::make();
  run_on_main_thread([reply] {
    list_printers_now([reply](std::vector<PrinterEntry> printers) { reply->send(std::move(printers)); });
  });
  auto printers = reply->wait_until(Clock::now() + kListLimit);
  if (!printers) return call.fail(app::AppError::internal("The printer list did not come"));
  call.answer(*printers);
}

void print_to(HandCall<PrintToArgs, void>&& call) {
  auto in = call.arguments();
  if (!in) return call.refuse(in.error());
  if (!call.window()) return call.fail(app::AppError::internal("no window"));
  // The empty second field means no output file; write_pdf does the reverse, with an empty printer
  // and a path.
  const auto outcome = print_and_wait(*call.window(),
                                      PrintJob{std::move(in->printer), "", paper_of(in->width_mm, in->height_mm)},
                                      Clock::now() + kPrinterLimit);
  if (!outcome) return call.fail(app::AppError::internal("The printer did not answer"));
  if (!*outcome) return call.fail(app::AppError::internal(outcome->error()));
  call.answer();
}

void save_pdf(HandCall<SavePdfArgs, bool>&& call) { call.serve(write_pdf, Logging::Silent); }

void print_page(HandCall<PaperArgs, std::optional<DialogEnd>>&& call) {
  auto in = call.arguments();
  if (!in) return call.refuse(in.error());
  if (!call.window()) return call.fail(app::AppError::internal("no window"));
  // Taken before the call is moved into the callback below, since the window is still needed to
  // start the print. The shared pointer keeps the call alive after this function returns, until
  // the callback answers it.
  auto window = call.window();
  window->print_page(paper_of(in->width_mm, in->height_mm),
                     [call = std::make_shared<HandCall<PaperArgs, std::optional<DialogEnd>>>(std::move(call))](
                         std::expected<bool, std::string> outcome) {
                       if (!outcome.has_value()) return call->fail(app::AppError::internal(outcome.error()));
                       // True means printed and answers null; false means the dialog was closed.
                       if (outcome.value_or(false)) return call->answer(std::nullopt);
                       call->answer(DialogEnd::Cancelled);
                     });
}

}  // namespace rv::desktop::commands

namespace rv::app::wire {

// Like the layouts below, a function-local static: built on the first use, then returned by
// reference for the rest of the program.
template <>
const RecordSpec<desktop::PrinterEntry>& WireRecord<desktop::PrinterEntry>::layout() {
  using desktop::PrinterEntry;
  static const RecordSpec<PrinterEntry> fields{"PrinterEntry",
                                               {field<OutsideText>("name", kRequired, &PrinterEntry::name),
                                                field<Flag>("is_default", kRequired, &PrinterEntry::is_default)}};
  return fields;
}

// Only the shape is checked here; sizes of 0 or below pass the reader and are dropped by paper_of.
template <>
const RecordSpec<desktop::commands::PaperArgs>& WireRecord<desktop::commands::PaperArgs>::layout() {
  using desktop::commands::PaperArgs;
  static const RecordSpec<PaperArgs> fields{"PaperArgs",
                                            {field<Opt<F64>>("width_mm", kOptional, &PaperArgs::width_mm),
                                             field<Opt<F64>>("height_mm", kOptional, &PaperArgs::height_mm)}};
  return fields;
}

template <>
const RecordSpec<desktop::commands::PrintToArgs>& WireRecord<desktop::commands::PrintToArgs>::layout() {
  using desktop::commands::PrintToArgs;
  static const RecordSpec<PrintToArgs> fields{"PrintToArgs",
                                              {field<Text>("printer", kRequired, &PrintToArgs::printer),
                                               field<Opt<F64>>("width_mm", kOptional, &PrintToArgs::width_mm),
                                               field<Opt<F64>>("height_mm", kOptional, &PrintToArgs::height_mm)}};
  return fields;
}

// Both sizes are required here, so a missing one fails at reading, and write_pdf's own paper check
// is left with values that are not finite or not above 0.
template <>
const RecordSpec<desktop::commands::SavePdfArgs>& WireRecord<desktop::commands::SavePdfArgs>::layout() {
  using desktop::commands::SavePdfArgs;
  static const RecordSpec<SavePdfArgs> fields{"SavePdfArgs",
                                              {field<Text>("token", kRequired, &SavePdfArgs::token),
                                               field<Text>("path", kRequired, &SavePdfArgs::path),
                                               field<F64>("width_mm", kRequired, &SavePdfArgs::width_mm),
                                               field<F64>("height_mm", kRequired, &SavePdfArgs::height_mm)}};
  return fields;
}

}  // namespace rv::app::wire
