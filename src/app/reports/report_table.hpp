#pragma once
// The one shape every report answers: typed columns, positional rows of cells, a totals line
// and three optional texts, with the shared pieces the report builders make it from.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/wire/reader.hpp"

namespace rv::app {

// null, a signed integer, a finite real or a text (on the wire null, a number or a string).
// Money is paise and rates basis points, always integers.
using ReportCell = std::variant<std::monostate, std::int64_t, double, std::string>;
using ReportRow = std::vector<ReportCell>;

// On the wire "text", "int", "qty", "money", "pct", "date".
enum class ColumnKind : std::uint8_t { Text, Int, Qty, Money, Pct, Date };

struct ReportColumn {
  std::string key;
  std::string label;  // empty for the hidden id and style columns
  ColumnKind kind = ColumnKind::Text;
  bool total = false;
};

struct ReportResult {
  std::string key;
  std::string title;     // the catalogue's, filled by the runner
  std::string subtitle;  // filled by the runner when a builder leaves it empty
  std::vector<ReportColumn> columns;
  std::vector<ReportRow> rows;
  ReportRow totals;  // one cell per column: the integer sum, or null
  std::string note;
  std::string link;  // "bill", "purchase", "customer", "supplier", "preturn" or ""
};

// `total` is on for money, qty and int columns.
ReportColumn report_column(std::string key, std::string label, ColumnKind kind);
// The same with `total` off.
ReportColumn untotalled(std::string key, std::string label, ColumnKind kind);

// The table with its totals worked out: per totalled column the sum of its integer cells over
// every row, null under the others.
ReportResult report_result(std::string key, std::vector<ReportColumn> columns, std::vector<ReportRow> rows);
ReportResult with_note(ReportResult result, std::string note);
ReportResult with_link(ReportResult result, std::string link);

// [label, value, style]
ReportRow label_value_row(std::string label, ReportCell value, std::string style);
// [a, b, n1, n2, n3, n4]
ReportRow summary_row(std::string a, std::string b, std::int64_t n1, std::int64_t n2, std::int64_t n3,
                      std::int64_t n4);

// The next day of a "%Y-%m-%d" text, or "" when the text is not a date.
std::string day_after(std::string_view date);
// UTC ms of 00:00 IST on a "%Y-%m-%d" date; 0 when the text is not a date.
std::int64_t ist_midnight_ms(std::string_view date);
// A cell as an integer (0 unless it is one) and as a text ("" unless it is one).
std::int64_t cell_int(const ReportCell& cell);
std::string cell_text(const ReportCell& cell);
// The non-empty texts joined by " · ".
std::string join_non_empty(const std::vector<std::string>& parts);

}  // namespace rv::app

namespace rv::app::wire {
template <>
struct WireEnum<ColumnKind> {
  static constexpr auto names = std::to_array<std::string_view>({"text", "int", "qty", "money", "pct", "date"});
};
template <> const RecordSpec<ReportColumn>& WireRecord<ReportColumn>::layout();
// The run_report answer.
template <> const RecordSpec<ReportResult>& WireRecord<ReportResult>::layout();
}  // namespace rv::app::wire
