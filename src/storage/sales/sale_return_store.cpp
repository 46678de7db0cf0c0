#include "storage/sales/sale_return_store.hpp"

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"
#include "storage/sales/sale.hpp"

namespace rv::storage {
namespace {

// Positions 0..20, read by map_return_row.
constexpr std::string_view kReturnSelect =
    "SELECT r.id, r.return_no, r.return_date, r.created_at, u.display_name, r.sale_id, s.bill_no, "
    "s.bill_date, r.credit_note, r.reason, r.gross, r.discount, r.taxable, r.cgst, r.sgst, r.igst, "
    "r.round_off, r.total, r.to_khata, r.refunded, r.refund_mode "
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
  r.credit_note = stmt.int64(8) == 1;
  r.reason = stmt.text(9);
  r.totals = {stmt.int64(10), stmt.int64(11), stmt.int64(12), stmt.int64(13),
              stmt.int64(14), stmt.int64(15), stmt.int64(16), stmt.int64(17)};
  r.to_khata = stmt.int64(18);
  r.refunded = stmt.int64(19);
  const std::string mode = stmt.text(20);
  if (!mode.empty()) {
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
  l.restock = stmt.int64(6) == 1;
  l.calc = {stmt.int64(7),  stmt.int64(8),  stmt.int64(9), stmt.int64(10),
            stmt.int64(11), stmt.int64(12), stmt.int64(13)};
  return l;
}

StorageResult<void> read_return_lines(Db& db, SaleReturn& ret) {
  RV_ASSIGN(Stmt stmt, db.prepare("SELECT line_position, medicine_id, batch_id, name, batch_no, units, restock, "
                                  "gross, discount, taxable, cgst, sgst, igst, total FROM sale_return_lines "
                                  "WHERE return_id = ?1 AND deleted_at IS NULL ORDER BY line_position"));
  stmt.bind_all(ret.id.text());
  RV_ASSIGN(ret.lines, collect_rows(stmt, map_return_line_row));
  return {};
}

}  // namespace

StorageResult<void> insert_sale_return_row(Db& db, const InstallIdentity& identity, const RowId& id,
                                           const NewSaleReturn& r) {
  const ReturnTotals& t = r.totals;
  return insert_row(db, kSaleReturnsTable, identity, id,
                    {{"request_id", r.request_id},
                     {"return_no", r.return_no},
                     {"fy", r.fy},
                     {"return_date", r.return_date},
                     {"sale_id", r.sale_id},
                     {"credit_note", std::int64_t{r.credit_note ? 1 : 0}},
                     {"reason", r.reason},
                     {"gross", t.gross},
                     {"discount", t.discount},
                     {"taxable", t.taxable},
                     {"cgst", t.cgst},
                     {"sgst", t.sgst},
                     {"igst", t.igst},
                     {"round_off", t.round_off},
                     {"total", t.total},
                     {"to_khata", r.to_khata},
                     {"refunded", r.refunded},
                     {"refund_mode", r.refund_mode ? domain::payment_mode_text(*r.refund_mode) : ""}});
}

StorageResult<void> insert_sale_return_line(Db& db, const InstallIdentity& identity, const RowId& return_id,
                                            const SaleReturnLine& l) {
  return insert_row(db, kSaleReturnLinesTable, identity, new_row_id(),
                    {{"return_id", return_id},
                     {"line_position", std::int64_t{l.line}},
                     {"medicine_id", l.medicine_id},
                     {"batch_id", l.batch_id},
                     {"name", l.name},
                     {"batch_no", l.batch_no},
                     {"units", l.units},
                     {"restock", std::int64_t{l.restock ? 1 : 0}},
                     {"gross", l.calc.gross},
                     {"discount", l.calc.discount},
                     {"taxable", l.calc.taxable},
                     {"cgst", l.calc.cgst},
                     {"sgst", l.calc.sgst},
                     {"igst", l.calc.igst},
                     {"total", l.calc.total}});
}

StorageResult<void> add_returned_units(Db& db, const InstallIdentity& identity, const RowId& sale_id,
                                       std::uint32_t position, std::int64_t units) {
  RV_ASSIGN(auto row, db.query_row("SELECT id, returned_units FROM sale_lines "
                                   "WHERE sale_id = ?1 AND position = ?2 AND deleted_at IS NULL",
                                   sale_id.text(), std::int64_t{position}));
  if (!row) return std::unexpected(StorageError::not_found("bill line"));
  RV_ASSIGN(RowId line_id, column_row_id(*row, 0));
  const std::int64_t before = row->int64(1);
  row.reset();
  return update_row(db, kSaleLinesTable, identity, line_id, std::nullopt, {{"returned_units", before + units}});
}

StorageResult<std::optional<RowId>> find_return_by_request(Db& db, const RowId& request_id) {
  RV_ASSIGN(auto row, db.query_row("SELECT id FROM sale_returns WHERE request_id = ?1", request_id.text()));
  if (!row) return std::optional<RowId>{};
  RV_ASSIGN(RowId id, column_row_id(*row, 0));
  return std::optional<RowId>{id};
}

StorageResult<SaleReturn> get_sale_return(Db& db, const RowId& id) {
  static const std::string sql = fmt::format("{} WHERE r.id = ?1 AND r.deleted_at IS NULL", kReturnSelect);
  RV_ASSIGN(auto row, db.query_row(sql, id.text()));
  if (!row) return std::unexpected(StorageError::not_found("return"));
  RV_ASSIGN(SaleReturn ret, map_return_row(*row));
  row.reset();
  RV_TRY(read_return_lines(db, ret));
  return ret;
}

StorageResult<std::vector<SaleReturn>> list_bill_returns(Db& db, const RowId& sale_id) {
  static const std::string sql =
      fmt::format("{} WHERE r.sale_id = ?1 AND r.deleted_at IS NULL ORDER BY r.created_at, r.rowid", kReturnSelect);
  std::vector<SaleReturn> returns;
  {
    RV_ASSIGN(Stmt stmt, db.prepare(sql));
    stmt.bind_all(sale_id.text());
    RV_ASSIGN(returns, collect_rows(stmt, map_return_row));
  }
  for (auto& ret : returns) RV_TRY(read_return_lines(db, ret));
  return returns;
}

}  // namespace rv::storage
