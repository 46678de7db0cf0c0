#include "storage/sales/sale_list.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/like_pattern.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {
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

StorageResult<SaleListRow> map_list_row(const Stmt& stmt) {
  SaleListRow r;
  RV_ASSIGN(r.id, column_row_id(stmt, 0));
  r.bill_no = stmt.text(1);
  r.bill_date = stmt.text(2);
  r.created_at = stmt.int64(3);
  r.by_name = stmt.opt_text(4);
  r.status = stmt.text(5) == "cancelled" ? domain::DocStatus::Cancelled : domain::DocStatus::Posted;
  r.customer_name = stmt.text(6);
  r.customer_phone = stmt.text(7);
  r.items = stmt.int64(8);
  r.grand_total = stmt.int64(9);
  r.credit = stmt.int64(10);
  r.returned = stmt.int64(11);
  return r;
}

}  // namespace

StorageResult<SaleListPage> query_sale_page(Db& db, const SaleQuery& query) {
  const SaleFilter f = sale_filter(query);
  SaleListPage page;
  {
    RV_ASSIGN(Stmt count, db.prepare(fmt::format(
                              "SELECT count(*), coalesce(sum(CASE WHEN s.status = 'posted' THEN s.grand_total END), 0) "
                              "FROM sales s WHERE {}",
                              f.where)));
    bind_params(count, f.params);
    RV_ASSIGN(bool has_row, count.step());
    if (!has_row) return std::unexpected(Db::no_row_error());
    page.total = count.int64(0);
    page.amount = count.int64(1);
  }
  const auto n = f.params.size();
  RV_ASSIGN(Stmt stmt,
            db.prepare(fmt::format(
                "SELECT s.id, s.bill_no, s.bill_date, s.created_at, u.display_name, s.status, s.customer_name, "
                "s.customer_phone, (SELECT count(*) FROM sale_lines l WHERE l.sale_id = s.id), s.grand_total, "
                "s.credit, (SELECT coalesce(sum(r.total), 0) FROM sale_returns r "
                "WHERE r.sale_id = s.id AND r.deleted_at IS NULL) "
                "FROM sales s LEFT JOIN users u ON u.id = s.created_by WHERE {} "
                "ORDER BY s.created_at DESC, s.rowid DESC LIMIT ?{} OFFSET ?{}",
                f.where, n + 1, n + 2)));
  bind_params(stmt, f.params);
  stmt.bind(static_cast<int>(n + 1), std::clamp<std::int64_t>(query.limit, 1, kMaxSaleRows));
  stmt.bind(static_cast<int>(n + 2), std::max<std::int64_t>(query.offset, 0));
  RV_ASSIGN(page.rows, collect_rows(stmt, map_list_row));
  return page;
}

}  // namespace rv::storage
