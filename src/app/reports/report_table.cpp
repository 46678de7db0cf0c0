/*
 * Builds the table that reports answer with and works out its totals. A builder describes its
 * columns with report_column or untotalled, collects its rows, passes both to report_result and
 * may then add a note or a link. Cells are matched to columns by position alone, so the two must
 * be put together in the same order. The date helpers work through day numbers, and the layouts at
 * the end fix the JSON form.
 */
#include "app/reports/report_table.hpp"

#include <algorithm>

#include "domain/dates.hpp"

namespace rv::app {
namespace {

// 24 × 60 × 60 × 1000.
constexpr std::int64_t kMsPerDay = 86'400'000;
// Indian time is 5 h 30 min ahead of UTC: 19,800 seconds.
constexpr std::int64_t kIstOffsetMs = 19'800'000;

}  // namespace

ReportColumn report_column(std::string key, std::string label, ColumnKind kind) {
  // Texts and dates cannot be added, and a sum of percentages would mean nothing, so those kinds
  // start without a total.
  const bool total = kind == ColumnKind::Money || kind == ColumnKind::Qty || kind == ColumnKind::Int;
  return {std::move(key), std::move(label), kind, total};
}

ReportColumn untotalled(std::string key, std::string label, ColumnKind kind) {
  return {std::move(key), std::move(label), kind, false};
}

ReportResult report_result(std::string key, std::vector<ReportColumn> columns, std::vector<ReportRow> rows) {
  // Row by row, each row read once: a column at a time went through every row's cells again
  // for each totalled column. Wrapping keeps a sum past 64 bits defined; no real shop comes
  // near it.
  std::vector<std::uint64_t> sums(columns.size(), 0);
  for (const ReportRow& row : rows) {
    // A row may be shorter or longer than the column list: missing cells add nothing and extra
    // ones are not read.
    const std::size_t cells = std::min(row.size(), columns.size());
    for (std::size_t c = 0; c < cells; ++c) {
      // A null, a real or a text in a totalled column is skipped without an error, so a real 2.5
      // does not change the sum.
      if (const auto* value = std::get_if<std::int64_t>(&row[c]); value && columns[c].total) {
        // Negative amounts work through the wrap: -500 is added as 2^64 - 500, so 1999 and -500
        // leave 1499 after the cast back.
        sums[c] += static_cast<std::uint64_t>(*value);
      }
    }
  }
  ReportRow totals;
  totals.reserve(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].total) {
      // A totalled column without any integer cell gets 0, which keeps it apart from the null of a
      // column that is not totalled.
      totals.emplace_back(static_cast<std::int64_t>(sums[c]));
    } else {
      totals.emplace_back();
    }
  }
  ReportResult result;
  result.key = std::move(key);
  // The moves wait until the loops above have finished reading the columns and rows. Title,
  // subtitle, note and link stay empty for the later steps to fill.
  result.columns = std::move(columns);
  result.rows = std::move(rows);
  result.totals = std::move(totals);
  return result;
}

// The result is taken by value and handed back, so the call can wrap report_result directly in a
// return statement.
ReportResult with_note(ReportResult result, std::string note) {
  result.note = std::move(note);
  return result;
}

ReportResult with_link(ReportResult result, std::string link) {
  result.link = std::move(link);
  return result;
}

ReportRow label_value_row(std::string label, ReportCell value, std::string style) {
  ReportRow row;
  row.emplace_back(std::move(label));
  row.push_back(std::move(value));
  row.emplace_back(std::move(style));
  return row;
}

ReportRow summary_row(std::string a, std::string b, std::int64_t n1, std::int64_t n2, std::int64_t n3,
                      std::int64_t n4) {
  return {std::move(a), std::move(b), n1, n2, n3, n4};
}

std::string day_after(std::string_view date) {
  const auto parsed = domain::parse_date(date);
  if (!parsed) return {};
  // Adding 1 to the day number carries over month ends and leap days: 2024-02-28 gives 2024-02-29
  // and 2024-12-31 gives 2025-01-01.
  const auto next = domain::civil_from_days(domain::days_from_civil(*parsed) + 1);
  return next ? domain::format_date(*next) : std::string();
}

std::int64_t ist_midnight_ms(std::string_view date) {
  const auto parsed = domain::parse_date(date);
  if (!parsed) return 0;
  // Midnight in India comes before midnight UTC of the same date, so the offset is subtracted:
  // 1970-01-02 gives 86,400,000 - 19,800,000 = 66,600,000. No date gives 0 this way, so 0 can only
  // mean a text that is not a date.
  return domain::days_from_civil(*parsed) * kMsPerDay - kIstOffsetMs;
}

std::int64_t cell_int(const ReportCell& cell) {
  const auto* value = std::get_if<std::int64_t>(&cell);
  // A real is not rounded: 2.5 gives 0, the same as a null.
  return value ? *value : 0;
}

std::string cell_text(const ReportCell& cell) {
  const auto* value = std::get_if<std::string>(&cell);
  return value ? *value : std::string();
}

std::string join_non_empty(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    // The test is on the text so far and not on the position, so empty parts at the front leave no
    // stray separator.
    if (!out.empty()) out += " \u00B7 ";
    out += part;
  }
  return out;
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<ReportColumn>& WireRecord<ReportColumn>::layout() {
  using C = ReportColumn;
  // The order here is the order of the keys in the JSON.
  static const RecordSpec<C> s{"ReportColumn",
                               {answer("key", &C::key), answer("label", &C::label), answer("kind", &C::kind),
                                answer("total", &C::total)}};
  return s;
}

template <>
const RecordSpec<ReportResult>& WireRecord<ReportResult>::layout() {
  using R = ReportResult;
  // `rows` and `totals` go out as plain arrays without column names, so a reader needs `columns`
  // to know what each position holds.
  static const RecordSpec<R> s{"ReportResult",
                               {answer("key", &R::key), answer("title", &R::title), answer("subtitle", &R::subtitle),
                                answer("columns", &R::columns), answer("rows", &R::rows),
                                answer("totals", &R::totals), answer("note", &R::note), answer("link", &R::link)}};
  return s;
}

}  // namespace rv::app::wire
