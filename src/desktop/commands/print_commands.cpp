#include "desktop/commands/print_commands.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "app/files/save_target.hpp"
#include "app/frame/guards.hpp"
#include "app/wire/reader.hpp"
#include "desktop/frame/one_shot.hpp"
#include "desktop/shell/printing.hpp"
#include "storage/durable_file.hpp"

namespace rv::desktop::commands {
namespace {

using Clock = std::chrono::steady_clock;
using PrintOutcome = std::expected<void, std::string>;

constexpr auto kListLimit = std::chrono::seconds(20);
constexpr auto kPrinterLimit = std::chrono::seconds(60);
// Ten seconds for the job to start and fifteen for it to be written.
constexpr auto kPdfLimit = std::chrono::seconds(25);
constexpr auto kPdfPoll = std::chrono::milliseconds(150);
// A finished job has closed its file; this only covers a slow file system.
constexpr auto kPdfSettle = std::chrono::seconds(3);

constexpr std::string_view kPdfNotWritten = "The PDF was not written — try Print → Save as PDF";

app::AppError pdf_error(std::string_view why) {
  return app::AppError::internal(fmt::format("Could not create the PDF: {}", why));
}

// The job's outcome, or none when it did not come by the deadline.
std::optional<PrintOutcome> print_and_wait(PageHost& window, PrintJob job, Clock::time_point deadline) {
  auto reply = OneShot<PrintOutcome>::make();
  window.print(std::move(job), [reply](PrintOutcome outcome) { reply->send(std::move(outcome)); });
  return reply->wait_until(deadline);
}

// A size of two sides above 0; either missing or not above 0 gives none.
std::optional<PaperSize> paper_of(std::optional<double> width, std::optional<double> height) {
  if (!width || !height || !(*width > 0) || !(*height > 0) || !std::isfinite(*width) || !std::isfinite(*height)) {
    return std::nullopt;
  }
  return PaperSize{*width, *height};
}

// The optional width_mm and height_mm of print_to and print_page.
ArgResult<std::optional<PaperSize>> optional_paper(const Args& args) {
  auto width = args.get_optional("width_mm", app::wire::read_f64);
  if (!width) return std::unexpected(std::move(width).error());
  auto height = args.get_optional("height_mm", app::wire::read_f64);
  if (!height) return std::unexpected(std::move(height).error());
  return paper_of(*width, *height);
}

// The size of a file that can be read, else none.
std::optional<std::uintmax_t> size_of(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

// The finished job's file, once its size is above 0 and the same on two reads in a row.
bool wait_for_written_file(const std::filesystem::path& path, Clock::time_point deadline) {
  std::optional<std::uintmax_t> before;
  do {
    std::this_thread::sleep_for(kPdfPoll);
    const auto size = size_of(path);
    if (size && *size > 0 && before == size) return true;
    before = size;
  } while (Clock::now() < deadline);
  return false;
}

struct SavePdfArgs {
  std::string token;
  std::string path;
  double width_mm = 0;
  double height_mm = 0;
};

ArgResult<SavePdfArgs> read_save_pdf(const Args& args) {
  SavePdfArgs out;
  auto token = args.get("token", app::wire::read_text);
  if (!token) return std::unexpected(std::move(token).error());
  auto path = args.get("path", app::wire::read_text);
  if (!path) return std::unexpected(std::move(path).error());
  auto width = args.get("width_mm", app::wire::read_f64);
  if (!width) return std::unexpected(std::move(width).error());
  auto height = args.get("height_mm", app::wire::read_f64);
  if (!height) return std::unexpected(std::move(height).error());
  return SavePdfArgs{std::move(*token), std::move(*path), *width, *height};
}

app::AppResult<JsonText> write_pdf(const CommandContext& cx, SavePdfArgs args) {
  auto actor = app::require_session(*cx.app, args.token);
  if (!actor) return std::unexpected(std::move(actor).error());
  const std::filesystem::path dest(args.path);
  if (args.path.empty() || !dest.is_absolute() || !dest.has_filename()) {
    return std::unexpected(app::AppError::validation("Choose where to save the PDF"));
  }
  if (auto refused = app::refuse_private_target(*cx.app, dest); !refused) return std::unexpected(refused.error());
  const auto paper = paper_of(args.width_mm, args.height_mm);
  if (!paper) return std::unexpected(app::AppError::validation("The paper size must be above 0 mm"));
  if (!cx.window) return std::unexpected(pdf_error("no window"));

  std::filesystem::path partial = dest;
  partial.replace_extension(".partial");
  std::error_code ignored;
  std::filesystem::remove(partial, ignored);
  const auto deadline = Clock::now() + kPdfLimit;
  const auto outcome = print_and_wait(*cx.window, PrintJob{"", partial.string(), paper}, deadline);
  const auto give_up = [&](app::AppError error) -> app::AppResult<JsonText> {
    std::filesystem::remove(partial, ignored);
    return std::unexpected(std::move(error));
  };
  if (!outcome) return give_up(app::AppError::internal(std::string(kPdfNotWritten)));
  if (!*outcome) return give_up(pdf_error(outcome->error()));
  if (!wait_for_written_file(partial, std::min(deadline, Clock::now() + kPdfSettle))) return give_up(app::AppError::internal(std::string(kPdfNotWritten)));
  if (auto failed = storage::sync_file(partial)) return give_up(pdf_error(failed.message()));
  if (auto failed = storage::rename_durably(partial, dest)) return give_up(pdf_error(failed.message()));
  return JsonText{"true"};
}

}  // namespace

void list_printers(Call&& call) {
  auto reply = OneShot<std::vector<PrinterEntry>>::make();
  run_on_main_thread([reply] {
    list_printers_now([reply](std::vector<PrinterEntry> printers) { reply->send(std::move(printers)); });
  });
  auto printers = reply->wait_until(Clock::now() + kListLimit);
  if (!printers) return answer_app_error(call, app::AppError::internal("The printer list did not come"));
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const PrinterEntry& p : *printers) out.push_back({{"name", p.name}, {"is_default", p.is_default}});
  answer_value(call, out);
}

void print_to(Call&& call) {
  const Args args(call.command, call.args_json);
  auto printer = args.get("printer", app::wire::read_text);
  if (!printer) return answer_text_error(call, printer.error().text);
  auto paper = optional_paper(args);
  if (!paper) return answer_text_error(call, paper.error().text);
  if (!call.window) return answer_app_error(call, app::AppError::internal("no window"));
  const auto outcome = print_and_wait(*call.window, PrintJob{std::move(*printer), "", *paper},
                                      Clock::now() + kPrinterLimit);
  if (!outcome) return answer_app_error(call, app::AppError::internal("The printer did not answer"));
  if (!*outcome) return answer_app_error(call, app::AppError::internal(outcome->error()));
  answer_null(call);
}

void save_pdf(Call&& call) { serve(call, read_save_pdf, write_pdf, Logging::Silent); }

void print_page(Call&& call) {
  const Args args(call.command, call.args_json);
  auto paper = optional_paper(args);
  if (!paper) return answer_text_error(call, paper.error().text);
  if (!call.window) return answer_app_error(call, app::AppError::internal("no window"));
  auto window = call.window;
  window->print_page(*paper, [call = std::make_shared<Call>(std::move(call))](std::expected<bool, std::string> outcome) {
    if (!outcome.has_value()) return answer_app_error(*call, app::AppError::internal(outcome.error()));
    if (outcome.value_or(false)) return answer_null(*call);
    answer_json_text(*call, R"("cancelled")");
  });
}

}  // namespace rv::desktop::commands
