#include "storage/sales/sale_list.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/like_pattern.hpp"
#include "storage/row_layout.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

namespace {

// The bills of a range of dates as kept beside them: the live ones, the posted ones and their
// total, and the first and last moment any of them was made (none: the range holds no bill).
struct DayFigures {
  std::int64_t bills = 0;
  std::int64_t posted = 0;
  domain::Paise posted_total = 0;
  std::optional<std::int64_t> first_at;
  std::optional<std::int64_t> last_at;
};

}  // namespace

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace sale_list_rows {
using namespace row;

// 'cancelled' or, as stored for every other bill, 'posted'.
struct ListStatusText {
  using value_type = domain::DocStatus;
  static StorageResult<value_type> read(const Stmt& s, int col) {
    return s.text(col) == "cancelled" ? domain::DocStatus::Cancelled : domain::DocStatus::Posted;
  }
};

// Over the filtered sales s.
constexpr auto kCounts = row_layout(
    col<I64>("count(*)", &SaleListPage::total),
    col<I64>("coalesce(sum(CASE WHEN s.status = 'posted' THEN s.grand_total END), 0)", &SaleListPage::amount));

// Over the kept figures of the dates (sale_days).
constexpr auto kDays = row_layout(
    col<I64>("coalesce(sum(bills), 0)", &DayFigures::bills),
    col<I64>("coalesce(sum(posted), 0)", &DayFigures::posted),
    col<I64>("coalesce(sum(posted_total), 0)", &DayFigures::posted_total),
    col<OptI64>("min(first_at)", &DayFigures::first_at),
    col<OptI64>("max(last_at)", &DayFigures::last_at));

// Over sales s and the user who posted it (u).
constexpr auto kListRow = row_layout(
    col<Id>("s.id", &SaleListRow::id),
    col<Text>("s.bill_no", &SaleListRow::bill_no),
    col<Text>("s.bill_date", &SaleListRow::bill_date),
    col<I64>("s.created_at", &SaleListRow::created_at),
    col<OptText>("u.display_name", &SaleListRow::by_name),
    col<ListStatusText>("s.status", &SaleListRow::status),
    col<Text>("s.customer_name", &SaleListRow::customer_name),
    col<Text>("s.customer_phone", &SaleListRow::customer_phone),
    col<I64>("(SELECT count(*) FROM sale_lines l WHERE l.sale_id = s.id)", &SaleListRow::items),
    col<I64>("s.grand_total", &SaleListRow::grand_total),
    col<I64>("s.credit", &SaleListRow::credit),
    col<I64>("(SELECT coalesce(sum(r.total), 0) FROM sale_returns r WHERE r.sale_id = s.id AND r.deleted_at IS NULL)",
             &SaleListRow::returned));

}  // namespace sale_list_rows

namespace {

constexpr std::int64_t kMaxSaleRows = 500;

// The WHERE text and its parameters, numbered ?1.. in the order they are added.
struct SaleFilter {
  std::string where = "s.deleted_at IS NULL";
  std::vector<SqlValue> params;

  void add(std::string_view condition, SqlValue value) {
    params.push_back(std::move(value));
    where += " AND ";
    where += fmt::format(fmt::runtime(condition), params.size());
  }
};

SaleFilter sale_filter(const SaleQuery& query) {
  SaleFilter f;
  if (!query.from.empty()) f.add("s.bill_date >= ?{}", query.from);
  if (!query.to.empty()) f.add("s.bill_date <= ?{}", query.to);
  if (query.customer_id) f.add("s.customer_id = ?{}", query.customer_id->text());
  if (query.status) f.add("s.status = ?{}", *query.status == domain::DocStatus::Cancelled ? "cancelled" : "posted");
  if (const auto q = domain::trim_unicode(query.q); !q.empty()) {
    f.add("(s.bill_no LIKE '%' || ?{0} || '%' ESCAPE '\\' OR s.customer_name LIKE '%' || ?{0} || '%' ESCAPE '\\' "
          "OR s.customer_phone LIKE ?{0} || '%' ESCAPE '\\' OR s.patient_name LIKE '%' || ?{0} || '%' ESCAPE '\\')",
          escape_like(q));
  }
  return f;
}

void bind_params(Stmt& stmt, const std::vector<SqlValue>& params) {
  for (std::size_t i = 0; i < params.size(); ++i) bind_value(stmt, static_cast<int>(i + 1), params[i]);
}

StorageResult<DayFigures> read_day_figures(Db& db, const SaleQuery& query) {
  static const std::string sql =
      fmt::format("SELECT {} FROM sale_days WHERE bill_date >= ?1 AND (?2 = '' OR bill_date <= ?2)",
                  row::select_list(sale_list_rows::kDays));
  RV_ASSIGN(auto row, db.query_row(sql, query.from, query.to));
  if (!row) return std::unexpected(Db::no_row_error());
  return row::read_row(sale_list_rows::kDays, *row);
}

// The count and the amount of the filter from the kept figures, when it asks nothing they do
// not know: no text and no customer.
std::optional<SaleListPage> counted_by_days(const SaleQuery& query, const DayFigures& days) {
  if (query.customer_id || !domain::trim_unicode(query.q).empty()) return std::nullopt;
  SaleListPage page;
  if (!query.status) {
    page.total = days.bills;
    page.amount = days.posted_total;
  } else if (*query.status == domain::DocStatus::Posted) {
    page.total = days.posted;
    page.amount = days.posted_total;
  } else {
    page.total = days.bills - days.posted;
  }
  return page;
}

}  // namespace

StorageResult<SaleListPage> query_sale_page(Db& db, const SaleQuery& query) {
  RV_ASSIGN(const DayFigures days, read_day_figures(db, query));
  if (!days.first_at) return SaleListPage{};
  SaleFilter f = sale_filter(query);
  if (!query.from.empty() || !query.to.empty()) {
    // Every bill of the dates was made between their first and last moment: the walk newest
    // first starts and stops there, however few of them match.
    f.add("s.created_at >= ?{}", *days.first_at);
    f.add("s.created_at <= ?{}", *days.last_at);
  }
  SaleListPage page;
  if (auto counted = counted_by_days(query, days)) {
    page = std::move(*counted);
  } else {
    RV_ASSIGN(Stmt count, db.prepare(fmt::format("SELECT {} FROM sales s WHERE {}",
                                                 row::select_list(sale_list_rows::kCounts), f.where)));
    bind_params(count, f.params);
    RV_ASSIGN(bool has_row, count.step());
    if (!has_row) return std::unexpected(Db::no_row_error());
    RV_ASSIGN(page, row::read_row(sale_list_rows::kCounts, count));
  }
  const auto n = f.params.size();
  RV_ASSIGN(Stmt stmt, db.prepare(fmt::format("SELECT {} FROM sales s LEFT JOIN users u ON u.id = s.created_by "
                                              "WHERE {} ORDER BY s.created_at DESC, s.rowid DESC LIMIT ?{} OFFSET ?{}",
                                              row::select_list(sale_list_rows::kListRow), f.where, n + 1, n + 2)));
  bind_params(stmt, f.params);
  stmt.bind(static_cast<int>(n + 1), std::clamp<std::int64_t>(query.limit, 1, kMaxSaleRows));
  stmt.bind(static_cast<int>(n + 2), std::max<std::int64_t>(query.offset, 0));
  RV_ASSIGN(page.rows, collect_rows(stmt, row::row_reader(sale_list_rows::kListRow)));
  return page;
}

}  // namespace rv::storage
