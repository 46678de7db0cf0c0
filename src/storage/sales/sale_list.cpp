#include "storage/sales/sale_list.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/like_pattern.hpp"
#include "storage/row_layout.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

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
  std::vector<std::string> params;

  void add(std::string_view condition, std::string value) {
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

void bind_params(Stmt& stmt, const std::vector<std::string>& params) {
  for (std::size_t i = 0; i < params.size(); ++i) stmt.bind(static_cast<int>(i + 1), std::string_view(params[i]));
}

}  // namespace

StorageResult<SaleListPage> query_sale_page(Db& db, const SaleQuery& query) {
  const SaleFilter f = sale_filter(query);
  SaleListPage page;
  {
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
