#include "app/reports/report_table.hpp"

#include <algorithm>
#include <cmath>

#include "domain/dates.hpp"
#include "domain/unicode.hpp"

namespace rv::app {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr std::int64_t kIstOffsetMs = 19'800'000;

AppError database_error(storage::Db& db) { return map_storage_error(db.last_error()); }

AppResult<void> bind_value(storage::Db& db, sqlite3_stmt* stmt, int index, const ReportCell& value) {
  int rc = SQLITE_OK;
  if (const auto* i = std::get_if<std::int64_t>(&value)) {
    rc = sqlite3_bind_int64(stmt, index, *i);
  } else if (const auto* r = std::get_if<double>(&value)) {
    rc = sqlite3_bind_double(stmt, index, *r);
  } else if (const auto* t = std::get_if<std::string>(&value)) {
    rc = sqlite3_bind_text(stmt, index, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
  } else {
    rc = sqlite3_bind_null(stmt, index);
  }
  if (rc != SQLITE_OK) return std::unexpected(database_error(db));
  return {};
}

AppResult<ReportCell> column_cell(sqlite3_stmt* stmt, int col) {
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER:
      return ReportCell{static_cast<std::int64_t>(sqlite3_column_int64(stmt, col))};
    case SQLITE_FLOAT: {
      const double value = sqlite3_column_double(stmt, col);
      return std::isfinite(value) ? ReportCell{value} : ReportCell{};
    }
    case SQLITE_TEXT: {
      const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
      std::string text(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, col)));
      if (!domain::is_valid_utf8(text)) {
        return std::unexpected(AppError::internal("database: a report column holds text that is not UTF-8"));
      }
      return ReportCell{std::move(text)};
    }
    default:
      return ReportCell{};
  }
}

}  // namespace

AppResult<std::vector<ReportRow>> query_cells(storage::Db& db, std::string_view sql,
                                              const std::vector<ReportCell>& values) {
  // Outside the statement cache: a report's query is one-off and must not push out the
  // counter's.
  auto stmt = db.prepare_uncached(sql);
  if (!stmt) return std::unexpected(map_storage_error(stmt.error()));
  sqlite3_stmt* raw = stmt->raw();
  if (sqlite3_bind_parameter_count(raw) != static_cast<int>(values.size())) {
    return std::unexpected(AppError::internal("database: wrong number of report query parameters"));
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (auto bound = bind_value(db, raw, static_cast<int>(i + 1), values[i]); !bound) {
      return std::unexpected(std::move(bound).error());
    }
  }
  const int columns = sqlite3_column_count(raw);
  std::vector<ReportRow> rows;
  for (;;) {
    auto more = stmt->step();
    if (!more) return std::unexpected(map_storage_error(more.error()));
    if (!*more) break;
    ReportRow row;
    row.reserve(static_cast<std::size_t>(columns));
    for (int col = 0; col < columns; ++col) {
      auto cell = column_cell(raw, col);
      if (!cell) return std::unexpected(std::move(cell).error());
      row.push_back(std::move(*cell));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

ReportColumn report_column(std::string key, std::string label, ColumnKind kind) {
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
    const std::size_t cells = std::min(row.size(), columns.size());
    for (std::size_t c = 0; c < cells; ++c) {
      if (const auto* value = std::get_if<std::int64_t>(&row[c]); value && columns[c].total) {
        sums[c] += static_cast<std::uint64_t>(*value);
      }
    }
  }
  ReportRow totals;
  totals.reserve(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].total) {
      totals.emplace_back(static_cast<std::int64_t>(sums[c]));
    } else {
      totals.emplace_back();
    }
  }
  ReportResult result;
  result.key = std::move(key);
  result.columns = std::move(columns);
  result.rows = std::move(rows);
  result.totals = std::move(totals);
  return result;
}

ReportResult with_note(ReportResult result, std::string note) {
  result.note = std::move(note);
  return result;
}

ReportResult with_link(ReportResult result, std::string link) {
  result.link = std::move(link);
  return result;
}

ReportCell json_text_value(std::string text) { return ReportCell{std::move(text)}; }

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
  const auto next = domain::civil_from_days(domain::days_from_civil(*parsed) + 1);
  return next ? domain::format_date(*next) : std::string();
}

std::int64_t ist_midnight_ms(std::string_view date) {
  const auto parsed = domain::parse_date(date);
  if (!parsed) return 0;
  return domain::days_from_civil(*parsed) * kMsPerDay - kIstOffsetMs;
}

std::optional<std::string> first_text_cell(const ReportRow& row) {
  if (row.empty()) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&row.front())) return *text;
  return std::nullopt;
}

std::int64_t cell_int(const ReportCell& cell) {
  const auto* value = std::get_if<std::int64_t>(&cell);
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
  static const RecordSpec<C> s{"ReportColumn",
                               {answer("key", &C::key), answer("label", &C::label), answer("kind", &C::kind),
                                answer("total", &C::total)}};
  return s;
}

template <>
const RecordSpec<ReportResult>& WireRecord<ReportResult>::layout() {
  using R = ReportResult;
  static const RecordSpec<R> s{"ReportResult",
                               {answer("key", &R::key), answer("title", &R::title), answer("subtitle", &R::subtitle),
                                answer("columns", &R::columns), answer("rows", &R::rows),
                                answer("totals", &R::totals), answer("note", &R::note), answer("link", &R::link)}};
  return s;
}

}  // namespace rv::app::wire
