/*
 * Turns a finished report into CSV text or an Excel workbook and saves it under a path the user
 * chose. export_report drives the work: it checks the file ending, runs the report, renders it in
 * memory with report_csv or report_xlsx, hands the bytes to save_file_atomically and then records
 * the export in the audit log. Both renderers share export_columns, heading, guard_formula_text
 * and has_totals, so the two formats carry the same columns and rows. Money cells hold paise and
 * percent cells hundredths of a percent, and each renderer scales them itself.
 */
#include "app/reports/report_files.hpp"

#include <fmt/format.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/base/mapped.hpp"
#include "domain/try.hpp"
#include "storage/audit.hpp"
#include "app/files/save_target.hpp"
#include "storage/user_files.hpp"

namespace rv::app {
namespace {

namespace fs = std::filesystem;

// The tail must be given in lower case, since only the path's letters are folded: "Sales.XLSX"
// matches ".xlsx". Folding covers A to Z only and does not depend on the locale.
bool ends_with_lower(std::string_view path, std::string_view tail) {
  if (path.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const char c = path[path.size() - tail.size() + i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != tail[i]) return false;
  }
  return true;
}

// A number cell as the file reads it: reals count as 0.
std::int64_t whole(const ReportCell& cell) { return cell_int(cell); }

bool is_number(const ReportCell& cell) {
  return std::holds_alternative<std::int64_t>(cell) || std::holds_alternative<double>(cell);
}

// 12345 -> "123.45", -500 -> "-5.00".
std::string money_text(std::int64_t paise) {
  const bool negative = paise < 0;
  // The negation is done in unsigned arithmetic because the lowest int64 has no positive
  // counterpart and negating it directly would overflow. The sign is printed apart, so -5 gives
  // "-0.05"; the division alone would lose it.
  const auto magnitude = negative ? 0 - static_cast<std::uint64_t>(paise) : static_cast<std::uint64_t>(paise);
  return fmt::format("{}{}.{:02}", negative ? "-" : "", magnitude / 100, magnitude % 100);
}

// 1250 -> "12.5", 1800 -> "18", 1 -> "0.01".
std::string pct_text(std::int64_t bp) {
  // Works on the two-decimal text: 1250 gives "12.50", then "12.5"; 1800 gives "18.00", then "18."
  // and "18". The point stops the loop, so 0 ends as "0" and the zeros of 1000 before the point
  // survive as "10".
  std::string text = money_text(bp);
  while (text.ends_with('0')) text.pop_back();
  if (text.ends_with('.')) text.pop_back();
  return text;
}

// The position counts exported columns, not report columns, so the fallback still lands on the
// first visible one when a leading id column was dropped.
std::string heading(const ReportColumn& column, std::size_t position) {
  return position == 0 && column.label.empty() ? "Particulars" : column.label;
}

// Only text cells pass through the formula guard. A negative amount such as "-5.00" comes from a
// number cell and goes out without the apostrophe, so it can still be read as a number.
std::string csv_cell(const ReportCell& cell, ColumnKind kind) {
  if (std::holds_alternative<std::monostate>(cell)) return {};
  if (const auto* text = std::get_if<std::string>(&cell)) return guard_formula_text(*text);
  if (kind == ColumnKind::Money) return money_text(whole(cell));
  if (kind == ColumnKind::Pct) return pct_text(whole(cell));
  return std::to_string(whole(cell));
}

// One column marked total is enough for the totals row to be written; with none marked,
// report.totals is ignored.
bool has_totals(const ReportResult& report) {
  for (const ReportColumn& column : report.columns) {
    if (column.total) return true;
  }
  return false;
}

// The position of the report's style column, or none.
std::optional<std::size_t> style_column(const ReportResult& report) {
  for (std::size_t c = 0; c < report.columns.size(); ++c) {
    if (report.columns[c].key == "style") return c;
  }
  return std::nullopt;
}

// Whether a spreadsheet would read the text as a formula.
bool reads_as_formula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// A heading or total row by its style cell: "head" or "total".
bool strong_row(const ReportRow& row, std::optional<std::size_t> style) {
  // A row too short to reach the style column counts as an ordinary row.
  if (!style || *style >= row.size()) return false;
  const auto* text = std::get_if<std::string>(&row[*style]);
  return text && (*text == "head" || *text == "total");
}

// The sheet name: the title without [ ] : * ? / \, cut to 31 characters; "Report" when empty.
std::string sheet_name(std::string_view title) {
  std::string kept;
  // Dropping single bytes cannot break a UTF-8 character, because all the forbidden signs are
  // ASCII and ASCII bytes do not occur inside multi-byte characters.
  for (const char c : title) {
    if (std::string_view("[]:*?/\\").find(c) == std::string_view::npos) kept.push_back(c);
  }
  std::string name;
  std::size_t characters = 0;
  // Counts characters rather than bytes, reading each one's length from its lead byte so that the
  // cut never splits it. "GSTR-1 · Credit notes (registered)" has 34 characters and ends as
  // "GSTR-1 · Credit notes (register", 31 characters in 32 bytes, as the dot takes two.
  for (std::size_t i = 0; i < kept.size() && characters < 31; ++characters) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(kept[i]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    name.append(kept, i, length);
    i += length;
  }
  return name.empty() ? "Report" : name;
}

// Covers the early returns: workbook_close is also what frees the workbook, so a failed
// write_sheet must still reach it.
struct WorkbookCloser {
  void operator()(lxw_workbook* workbook) const {
    if (workbook) workbook_close(workbook);
  }
};

AppError workbook_error(std::string_view what) {
  return validation_error(fmt::format("Could not make the Excel file: {}", what));
}

// Writes the sheet; the first error of the writer, or none.
lxw_error write_sheet(lxw_workbook* workbook, const ReportResult& report, std::string_view shop_name) {
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheet_name(report.title).c_str());
  if (!sheet) return LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
  lxw_format* title = workbook_add_format(workbook);
  format_set_bold(title);
  format_set_font_size(title, 13);
  lxw_format* bold = workbook_add_format(workbook);
  format_set_bold(bold);
  lxw_format* money = workbook_add_format(workbook);
  format_set_num_format(money, "#,##0.00");
  lxw_format* money_bold = workbook_add_format(workbook);
  format_set_num_format(money_bold, "#,##0.00");
  format_set_bold(money_bold);

  // Maps sheet columns to report columns: i is the place in the sheet, exported[i] the index into
  // report.columns and into each row.
  const std::vector<std::size_t> exported = export_columns(report.columns);
  // Constant-memory sheets take column widths and panes before the first row.
  for (std::size_t i = 0; i < exported.size(); ++i) {
    const auto col = static_cast<lxw_col_t>(i);
    const double width = report.columns[exported[i]].kind == ColumnKind::Text ? 24 : 14;
    if (lxw_error e = worksheet_set_column(sheet, col, col, width, nullptr)) return e;
  }
  // Keeps rows 0 to 4 in view while scrolling: shop name, title, subtitle, an empty row and the
  // headings.
  worksheet_freeze_panes(sheet, 5, 0);

  // From here on rows must be written from top to bottom. In constant-memory mode a row is flushed
  // once a later one begins, and cells can no longer be added to it.
  if (lxw_error e = worksheet_write_string(sheet, 0, 0, std::string(shop_name).c_str(), title)) return e;
  if (lxw_error e = worksheet_write_string(sheet, 1, 0, report.title.c_str(), bold)) return e;
  if (lxw_error e = worksheet_write_string(sheet, 2, 0, report.subtitle.c_str(), nullptr)) return e;
  for (std::size_t i = 0; i < exported.size(); ++i) {
    const std::string text = heading(report.columns[exported[i]], i);
    if (lxw_error e = worksheet_write_string(sheet, 4, static_cast<lxw_col_t>(i), text.c_str(), bold)) return e;
  }

  lxw_row_t at = 5;
  // strong selects the bold formats, totals allows the "Total" label; a heading row inside the
  // report is strong without being the totals row. The row counter moves on only after the whole
  // row went through.
  const auto write_row = [&](const ReportRow& row, bool strong, bool totals) -> lxw_error {
    for (std::size_t i = 0; i < exported.size(); ++i) {
      const std::size_t c = exported[i];
      const auto col = static_cast<lxw_col_t>(i);
      const ReportCell none;
      // A row may be shorter than the column list. The missing cells count as empty, and an empty
      // cell writes nothing.
      const ReportCell& cell = c < row.size() ? row[c] : none;
      const ColumnKind kind = report.columns[c].kind;
      lxw_error e = LXW_NO_ERROR;
      // The label goes in only where the first exported cell is empty, so a label or number set by
      // the builder stays.
      if (totals && i == 0 && std::holds_alternative<std::monostate>(cell)) {
        e = worksheet_write_string(sheet, at, col, "Total", bold);
      } else if (const auto* text = std::get_if<std::string>(&cell)) {
        // Most texts go as they are, without a guarded copy of each.
        const char* written = text->c_str();
        // Declared outside the if below because written may point into it until the write call.
        std::string guarded;
        if (reads_as_formula(*text)) {
          guarded = guard_formula_text(*text);
          written = guarded.c_str();
        }
        e = worksheet_write_string(sheet, at, col, written, strong ? bold : nullptr);
      } else if (is_number(cell)) {
        const auto value = static_cast<double>(whole(cell));
        // Amounts stay numbers in the sheet, scaled to rupees: 12345 paise becomes 123.45, and the
        // format adds the separators.
        if (kind == ColumnKind::Money) {
          e = worksheet_write_number(sheet, at, col, value / 100.0, strong ? money_bold : money);
        } else if (kind == ColumnKind::Pct) {
          // 1250 becomes 12.5 and 1800 becomes 18, matching the CSV without a number format.
          e = worksheet_write_number(sheet, at, col, value / 100.0, nullptr);
        } else {
          e = worksheet_write_number(sheet, at, col, value, nullptr);
        }
      }
      if (e != LXW_NO_ERROR) return e;
    }
    ++at;
    return LXW_NO_ERROR;
  };
  const std::optional<std::size_t> style = style_column(report);
  for (const ReportRow& row : report.rows) {
    if (lxw_error e = write_row(row, strong_row(row, style), false)) return e;
  }
  if (has_totals(report)) {
    if (lxw_error e = write_row(report.totals, true, true)) return e;
  }
  if (!report.note.empty()) {
    // The counter already stands on the first free row, so adding 1 leaves an empty row before the
    // note. With ten rows and no totals the data fills rows 5 to 14 and the note lands on row 16.
    if (lxw_error e = worksheet_write_string(sheet, at + 1, 0, report.note.c_str(), nullptr)) return e;
  }
  return LXW_NO_ERROR;
}

}  // namespace

// Runs in its own transaction and commits only once the entry was appended. The caller must hold
// the connection's lock, as export_report does.
storage::StorageResult<void> audit_file_export(storage::Db& db, const Actor& actor, std::string_view action,
                                               const nlohmann::json& detail) {
  auto tx = storage::Transaction::begin(db);
  if (!tx) return std::unexpected(std::move(tx).error());
  if (auto audited = storage::append_audit(db, actor.user_id, action, std::nullopt, detail); !audited) {
    return std::unexpected(std::move(audited).error());
  }
  return tx->commit();
}

// Gives indexes into the full column list, so cells can still be fetched from unfiltered rows: an
// unlabelled "id", "date", "style", "total" gives 1 and 3. An "id" column is dropped only when it
// comes first and has no label; "style" is dropped anywhere, since it steers the look and is not
// data.
std::vector<std::size_t> export_columns(const std::vector<ReportColumn>& columns) {
  std::vector<std::size_t> out;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c == 0 && columns[c].key == "id" && columns[c].label.empty()) continue;
    if (columns[c].key == "style") continue;
    out.push_back(c);
  }
  return out;
}

// "=1+2" becomes "'=1+2", which a spreadsheet takes as text. A second pass changes nothing,
// because the apostrophe is not one of the starting signs.
std::string guard_formula_text(std::string_view text) {
  if (reads_as_formula(text)) return "'" + std::string(text);
  return std::string(text);
}

std::string csv_quote(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    const std::string& field = fields[i];
    // Quotes are put only around fields that need them: a comma, quote or line break would
    // otherwise end the field or the row. Inside, each quote is doubled, so 5" pipe becomes "5""
    // pipe".
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
      line += field;
      continue;
    }
    line += '"';
    for (const char c : field) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line + "\r\n";
}

std::string report_csv(const ReportResult& report) {
  const std::vector<std::size_t> exported = export_columns(report.columns);
  // The UTF-8 byte order mark tells spreadsheet programs the encoding; without it some would
  // garble signs such as the rupee sign.
  std::string out = "\xEF\xBB\xBF";
  std::vector<std::string> fields;
  for (std::size_t i = 0; i < exported.size(); ++i) fields.push_back(heading(report.columns[exported[i]], i));
  out += csv_quote(fields);
  // Reuses fields for every row, so it must be cleared first. Unlike the workbook, the CSV carries
  // no shop name, title, subtitle or note, just headings, rows and totals.
  const auto line = [&](const ReportRow& row, bool totals) {
    fields.clear();
    for (std::size_t i = 0; i < exported.size(); ++i) {
      const std::size_t c = exported[i];
      const ReportCell none;
      const ReportCell& cell = c < row.size() ? row[c] : none;
      fields.push_back(totals && i == 0 && std::holds_alternative<std::monostate>(cell)
                           ? "Total"
                           : csv_cell(cell, report.columns[c].kind));
    }
    out += csv_quote(fields);
  };
  for (const ReportRow& row : report.rows) line(row, false);
  if (has_totals(report)) line(report.totals, true);
  return out;
}

AppResult<std::vector<std::uint8_t>> report_xlsx(const ReportResult& report, std::string_view shop_name) {
  // The writer wants a file: a private one of our own in the temporary folder, read back whole.
  std::string scratch = (fs::temp_directory_path() / "rivano-report-XXXXXX").string();
  // mkstemp creates the file and fills in the X's in place, so scratch holds the real name only
  // after this call. The descriptor is closed at once because the writer opens the file by its
  // path.
  const int fd = ::mkstemp(scratch.data());
  if (fd < 0) return std::unexpected(workbook_error("no temporary file"));
  ::close(fd);
  // Declared before the workbook and so destroyed after it: on an early return the workbook is
  // closed first and its file removed afterwards.
  struct Remove {
    std::string path;
    ~Remove() { std::remove(path.c_str()); }
  } remove_scratch{scratch};

  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new_opt(scratch.c_str(), &options));
  if (!workbook) return std::unexpected(workbook_error("the workbook could not be started"));
  if (lxw_error e = write_sheet(workbook.get(), report, shop_name)) {
    return std::unexpected(workbook_error(lxw_strerror(e)));
  }
  // Closing is what writes the finished file, so its error has to be seen. release() takes the
  // workbook from the smart pointer first, or it would be closed twice.
  if (lxw_error e = workbook_close(workbook.release())) return std::unexpected(workbook_error(lxw_strerror(e)));
  // Read back in one piece: a year's register makes a file of megabytes.
  std::ifstream in(scratch, std::ios::binary | std::ios::ate);
  // The stream was opened at its end, so tellg gives the size. A failed open and a failed tellg
  // both end as -1.
  const std::streamsize size = in ? static_cast<std::streamsize>(in.tellg()) : -1;
  if (size < 0) return std::unexpected(workbook_error("the workbook could not be read back"));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    return std::unexpected(workbook_error("the workbook could not be read back"));
  }
  return bytes;
}

AppResult<void> save_file_atomically(AppState& app, const std::string& path, std::span<const std::uint8_t> bytes) {
  // The target is checked before a byte is written. The result is false when the path was refused,
  // and that error goes back unchanged.
  if (auto refused = refuse_private_target(app, path); !refused) return refused;
  if (const std::error_code failed = storage::write_file_atomically(path, bytes)) {
    return std::unexpected(validation_error(fmt::format("Could not save the file: {}", failed.message())));
  }
  return {};
}

AppResult<void> export_report(AppState& app, const Actor& actor, const ExportReportArgs& args) {
  // The ending alone picks the format. It is checked first, so a wrong one costs no report run.
  const bool excel = ends_with_lower(args.path, ".xlsx");
  if (!excel && !ends_with_lower(args.path, ".csv")) {
    return std::unexpected(validation_error("Save as an .xlsx or .csv file"));
  }
  auto report = run_report_table(app, actor, args.key, args.params);
  if (!report) return std::unexpected(std::move(report).error());
  auto settings = load_settings(app);
  if (!settings) return std::unexpected(std::move(settings).error());
  std::vector<std::uint8_t> bytes;
  if (excel) {
    auto workbook = report_xlsx(*report, settings->shop_name);
    if (!workbook) return std::unexpected(std::move(workbook).error());
    bytes = std::move(*workbook);
  } else {
    const std::string text = report_csv(*report);
    bytes.assign(text.begin(), text.end());
  }
  if (auto saved = save_file_atomically(app, args.path, bytes); !saved) return saved;
  // The lock is taken only now: the runner needs it for its own reading, and rendering and saving
  // go on without it. An export is recorded only after the file was saved, so a failure up to here
  // leaves no audit entry.
  auto db = lock_db(app);
  if (!db) return std::unexpected(std::move(db).error());
  auto audited = audit_file_export(
      **db, actor, "reports.export",
      {{"report", report->key}, {"title", report->title}, {"rows", report->rows.size()}, {"excel", excel}});
  // Released before the result is mapped. The row count in the entry leaves out the totals row.
  unlock_db(std::move(*db));
  return read_or_map(std::move(audited));
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<ExportReportArgs>& WireRecord<ExportReportArgs>::layout() {
  using E = ExportReportArgs;
  // All three are required; path carries the ending that picks the format in export_report.
  static const RecordSpec<E> s{"ExportReportArgs",
                               {field<Text>("key", Presence::Required, &E::key),
                                field<Rec<ReportParams>>("params", Presence::Required, &E::params),
                                field<Text>("path", Presence::Required, &E::path)}};
  return s;
}

}  // namespace rv::app::wire
