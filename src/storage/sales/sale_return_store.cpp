#include "storage/sales/sale_return_store.hpp"

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {
namespace {

// Positions 0..20, read by map_return_row.
constexpr std::string_view kReturnSelect =
    "SELECT r.id, r.return_no, r.return_date, r.created_at, u.display_name, r.sale_id, "
    "s.bill_no, s.bill_date, r.credit_note, r.reason, r.gross, r.discount, r.taxable, r.cgst, "
    "r.sgst, r.igst, r.round_off, r.total, r.to_khata, r.refunded, r.refund_mode "
    "FROM sale_returns r JOIN sales s ON s.id = r.sale_id LEFT JOIN users u ON u.id = r.created_by";

StorageResult<SaleReturn> map_return_row(const Stmt& stmt) {
  SaleReturn r;
  RV_ASSIGN(r.id, column_row_id(stmt, 0));
  r.return_no = stmt.text(1);
  r.return_date = stmt.text(2);
  r.created_at = stmt.int64(3);
  r.by_name = stmt.opt_text(4);
  RV_ASSIGN(r.sale_id, column_row_id(stmt, 5));
  r.bill_no = stmt.text(6);
  r.bill_date = stmt.text(7);
  r.credit_note = stmt.int64(8) != 0;
  r.reason = stmt.text(9);
  r.totals = {stmt.int64(10), stmt.int64(11), stmt.int64(12), stmt.int64(13),
              stmt.int64(14), stmt.int64(15), stmt.int64(16), stmt.int64(17)};
  r.to_khata = stmt.int64(18);
  r.refunded = stmt.int64(19);
  if (const std::string mode = stmt.text(20); !mode.empty()) {
    auto parsed = domain::parse_payment_mode(mode);
    if (!parsed) return std::unexpected(column_conversion_error(20, parsed.error()));
    r.refund_mode = *parsed;
  }
  return r;
}

StorageResult<SaleReturnLine> map_return_line_row(const Stmt& stmt) {
  SaleReturnLine l;
  l.line = static_cast<std::uint32_t>(stmt.int64(0));
  RV_ASSIGN(l.medicine_id, column_row_id(stmt, 1));
  RV_ASSIGN(l.batch_id, column_row_id(stmt, 2));
  l.name = stmt.text(3);
  l.batch_no = stmt.text(4);
  l.units = stmt.int64(5);
  l.restock = stmt.int64(6) != 0;
  l.calc = {stmt.int64(7), stmt.int64(8), stmt.int64(9), stmt.int64(10),
            stmt.int64(11), stmt.int64(12), stmt.int64(13)};
  return l;
}

StorageResult<void> read_return_lines(Db& db, SaleReturn& r) {
  RV_ASSIGN(Stmt stmt, db.prepare("SELECT line_position, medicine_id, batch_id, name, batch_no, units, "
                                  "restock, gross, discount, taxable, cgst, sgst, igst, total "
                                  "FROM sale_return_lines WHERE return_id = ?1 AND deleted_at IS NULL "
                                  "ORDER BY line_position"));
  stmt.bind_all(r.id.text());
  RV_ASSIGN(r.lines, collect_rows(stmt, map_return_line_row));
  return {};
}

}  // namespace

StorageResult<SaleReturn> get_sale_return(Db& db, const RowId& id) {
  static const std::string sql = fmt::format("{} WHERE r.id = ?1 AND r.deleted_at IS NULL", kReturnSelect);
  RV_ASSIGN(auto row, db.query_row(sql, id.text()));
  if (!row) return std::unexpected(StorageError::not_found("return"));
  RV_ASSIGN(SaleReturn r, map_return_row(*row));
  row.reset();
  RV_TRY(read_return_lines(db, r));
  return r;
}

StorageResult<std::vector<SaleReturn>> list_bill_returns(Db& db, const RowId& sale_id) {
  static const std::string sql = fmt::format(
      "{} WHERE r.sale_id = ?1 AND r.deleted_at IS NULL ORDER BY r.created_at, r.rowid", kReturnSelect);
  std::vector<SaleReturn> returns;
  {
    RV_ASSIGN(Stmt stmt, db.prepare(sql));
    stmt.bind_all(sale_id.text());
    RV_ASSIGN(returns, collect_rows(stmt, map_return_row));
  }
  for (auto& r : returns) RV_TRY(read_return_lines(db, r));
  return returns;
}

}  // namespace rv::storage
