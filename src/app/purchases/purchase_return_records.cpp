#include "app/purchases/purchase_return_records.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "app/frame/transaction.hpp"
#include "app/purchases/purchase.hpp"
#include "app/purchases/purchase_records.hpp"
#include "app/purchases/supplier_ledger.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/counters.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::app {
namespace {

constexpr std::int64_t kMaxReturnRows = 500;

constexpr std::string_view kNoteColumns =
    "r.id, r.created_at, u.display_name, r.dn_no, r.return_date, r.supplier_id, r.supplier_name, "
    "r.supplier_gstin, r.supplier_state, r.supply, r.reason, r.gross, r.discount, r.taxable, "
    "r.cgst, r.sgst, r.igst, r.round_off, r.total, r.note, "
    "(SELECT count(*) FROM purchase_return_lines c WHERE c.return_id = r.id) "
    "FROM purchase_returns r LEFT JOIN users u ON u.id = r.created_by";

storage::StorageResult<PurchaseReturn> map_purchase_return(const storage::Stmt& s) {
  PurchaseReturn r;
  RV_ASSIGN(r.id, storage::column_row_id(s, 0));
  r.created_at = s.int64(1);
  r.by_name = s.opt_text(2);
  r.dn_no = s.text(3);
  r.return_date = s.text(4);
  RV_ASSIGN(r.supplier_id, storage::column_row_id(s, 5));
  r.supplier_name = s.text(6);
  r.supplier_gstin = s.text(7);
  r.supplier_state = s.text(8);
  auto supply = domain::parse_supply(s.text(9));
  if (!supply) return std::unexpected(storage::column_conversion_error(9, supply.error()));
  r.supply = *supply;
  r.reason = s.text(10);
  read_doc_totals(s, 11, r.totals);
  r.note = s.text(19);
  r.items = s.int64(20);
  return r;
}

storage::StorageResult<PurchaseReturnLine> map_purchase_return_line(const storage::Stmt& s) {
  PurchaseReturnLine l;
  RV_ASSIGN(l.id, storage::column_row_id(s, 0));
  l.position = s.int64(1);
  RV_ASSIGN(l.purchase_line_id, storage::column_opt_row_id(s, 2));
  RV_ASSIGN(l.purchase_id, storage::column_opt_row_id(s, 3));
  RV_ASSIGN(l.medicine_id, storage::column_row_id(s, 4));
  RV_ASSIGN(l.batch_id, storage::column_row_id(s, 5));
  l.name = s.text(6);
  l.hsn = s.text(7);
  l.batch_no = s.text(8);
  l.expiry = s.text(9);
  l.pack_size = s.int64(10);
  l.units = s.int64(11);
  l.rate = s.int64(12);
  l.gst_bp = static_cast<domain::BasisPoints>(s.int64(13));
  l.calc = {s.int64(14), s.int64(15), s.int64(16), s.int64(17), s.int64(18), s.int64(19), s.int64(20)};
  return l;
}

storage::Columns return_line_values(const storage::RowId& return_id, const PurchaseReturnLine& l) {
  const domain::LineCalc& c = l.calc;
  return {{"return_id", return_id},     {"line_position", l.position},
          {"purchase_line_id", l.purchase_line_id}, {"purchase_id", l.purchase_id},
          {"medicine_id", l.medicine_id}, {"batch_id", l.batch_id},
          {"name", l.name},             {"hsn", l.hsn},
          {"batch_no", l.batch_no},     {"expiry", l.expiry},
          {"pack_size", l.pack_size},   {"units", l.units},
          {"rate", l.rate},             {"gst_bp", l.gst_bp},
          {"gross", c.gross},           {"discount", c.discount},
          {"taxable", c.taxable},       {"cgst", c.cgst},
          {"sgst", c.sgst},             {"igst", c.igst},
          {"total", c.total}};
}

storage::StorageResult<std::optional<storage::RowId>> find_return_by_request(
    storage::Db& db, const storage::RowId& request_id) {
  RV_ASSIGN(auto row, db.query_row("SELECT id FROM purchase_returns WHERE request_id = ?1",
                                   request_id.text()));
  if (!row) return std::optional<storage::RowId>{};
  RV_ASSIGN(storage::RowId id, storage::column_row_id(*row, 0));
  return std::optional<storage::RowId>{id};
}

}  // namespace

AppResult<storage::RowId> write_purchase_return(storage::Db& db, const Actor& actor,
                                                const PurchaseReturnQuote& quote,
                                                const PurchaseReturnPosting& posting) {
  AuditNote note(actor.user_id, "purchases.return",
                 storage::AuditEntity{std::string(kSuppliersTable), quote.supplier.id});
  return in_transaction(db, std::move(note), [&](storage::Db& tx, AuditNote& audit)
                                                 -> storage::StorageResult<storage::RowId> {
    RV_ASSIGN(std::uint32_t seq, storage::next_counter(tx, fmt::format("debit:{}", posting.fy)));
    const std::string dn_no =
        domain::format_doc_number(fmt::format("{}DN", posting.invoice_prefix), posting.fy, seq);
    const storage::RowId id = storage::new_row_id();
    const domain::DocTotals& t = quote.totals;
    RV_TRY(storage::insert_row(tx, kPurchaseReturnsTable, actor.identity, id,
                               {{"request_id", posting.request_id},
                                {"dn_no", dn_no},
                                {"fy", posting.fy},
                                {"return_date", posting.return_date},
                                {"supplier_id", quote.supplier.id},
                                {"supplier_name", quote.supplier.name},
                                {"supplier_gstin", quote.supplier.gstin},
                                {"supplier_state", quote.supplier.state_code},
                                {"supply", domain::supply_text(quote.supply)},
                                {"reason", quote.reason},
                                {"gross", t.gross},
                                {"discount", t.discount},
                                {"taxable", t.taxable},
                                {"cgst", t.cgst},
                                {"sgst", t.sgst},
                                {"igst", t.igst},
                                {"round_off", t.round_off},
                                {"total", t.grand_total},
                                {"note", quote.note}}));
    for (const PurchaseReturnLine& line : quote.lines) {
      RV_TRY(storage::insert_row(tx, kPurchaseReturnLinesTable, actor.identity, line.id,
                                 return_line_values(id, line)));
      if (!line.purchase_line_id) continue;
      RV_ASSIGN(std::int64_t returned,
                tx.query_int("SELECT returned_units FROM purchase_lines WHERE id = ?1",
                             line.purchase_line_id->text()));
      RV_TRY(storage::update_row(tx, kPurchaseLinesTable, actor.identity, *line.purchase_line_id,
                                 std::nullopt, {{"returned_units", returned + line.units}}));
    }
    const std::string reason = fmt::format("Sent back to {}: {}", quote.supplier.name, quote.reason);
    for (const PurchaseReturnLine& line : quote.lines) {
      RV_TRY(storage::apply_stock_move(tx, actor.identity, line.batch_id,
                                       {reason, -line.units,
                                        storage::StockReference{std::string(kPurchaseReturnsTable), id.text()},
                                        storage::StockMoveKind::PurchaseReturn}));
    }
    if (t.grand_total > 0) {
      RV_TRY(append_supplier_ledger(
          tx, actor,
          {.supplier_id = quote.supplier.id,
           .entry_date = posting.return_date,
           .kind = SupplierLedgerKind::Return,
           .amount = -t.grand_total,
           .note = quote.reason,
           .reference = SupplierLedgerRef{std::string(kPurchaseReturnsTable), id}}));
    }
    audit.detail = {{"dn_no", dn_no},
                    {"lines", quote.lines.size()},
                    {"reason", quote.reason},
                    {"total", t.grand_total}};
    return id;
  });
}

storage::StorageResult<PurchaseReturn> load_purchase_return(storage::Db& db, const storage::RowId& id) {
  RV_ASSIGN(auto stmt,
            db.prepare(fmt::format("SELECT {} WHERE r.id = ?1 AND r.deleted_at IS NULL", kNoteColumns)));
  stmt.bind(1, id.text());
  RV_ASSIGN(auto row, storage::next_row(stmt, map_purchase_return));
  if (!row) return std::unexpected(storage::StorageError::not_found("debit note"));
  return std::move(*row);
}

AppResult<PurchaseReturnDetail> load_purchase_return_detail(storage::Db& db, const storage::RowId& id,
                                                            const ShopSettings& shop) {
  auto read = [&]() -> storage::StorageResult<PurchaseReturnDetail> {
    PurchaseReturnDetail d;
    RV_ASSIGN(d.ret, load_purchase_return(db, id));
    RV_ASSIGN(auto stmt,
              db.prepare("SELECT id, line_position, purchase_line_id, purchase_id, medicine_id, "
                         "batch_id, name, hsn, batch_no, expiry, pack_size, units, rate, gst_bp, "
                         "gross, discount, taxable, cgst, sgst, igst, total "
                         "FROM purchase_return_lines WHERE return_id = ?1 AND deleted_at IS NULL "
                         "ORDER BY line_position"));
    stmt.bind(1, id.text());
    RV_ASSIGN(d.lines, storage::collect_rows(stmt, map_purchase_return_line));
    RV_ASSIGN(d.supplier, load_supplier(db, d.ret.supplier_id));
    d.shop = shop;
    return d;
  }();
  if (!read) return std::unexpected(map_storage_error(read.error()));
  return std::move(*read);
}

storage::StorageResult<PurchaseReturnPage> query_purchase_returns(storage::Db& db,
                                                                  const PReturnQuery& query) {
  std::vector<std::string> params;
  std::string where = "r.deleted_at IS NULL";
  auto add = [&](std::string_view condition, std::string value) {
    params.push_back(std::move(value));
    where += fmt::format(" AND {}", fmt::format(fmt::runtime(condition), params.size()));
  };
  if (query.supplier_id) add("r.supplier_id = ?{}", query.supplier_id->text());
  if (query.purchase_id) {
    add("EXISTS (SELECT 1 FROM purchase_return_lines l WHERE l.return_id = r.id AND "
        "l.purchase_id = ?{})",
        query.purchase_id->text());
  }
  if (!query.from.empty()) add("r.return_date >= ?{}", query.from);
  if (!query.to.empty()) add("r.return_date <= ?{}", query.to);
  auto bind_filters = [&](storage::Stmt& stmt) {
    for (std::size_t i = 0; i < params.size(); ++i) stmt.bind(static_cast<int>(i + 1), params[i]);
  };

  PurchaseReturnPage page;
  RV_ASSIGN(auto counts, db.prepare(fmt::format(
                             "SELECT count(*), coalesce(sum(r.total), 0) FROM purchase_returns r WHERE {}",
                             where)));
  bind_filters(counts);
  RV_ASSIGN(bool counted, counts.step());
  if (!counted) return std::unexpected(storage::Db::no_row_error());
  page.total = counts.int64(0);
  page.amount = counts.int64(1);
  counts.reset();

  const int limit_at = static_cast<int>(params.size()) + 1;
  RV_ASSIGN(auto stmt, db.prepare(fmt::format(
                           "SELECT {} WHERE {} ORDER BY r.return_date DESC, r.created_at DESC, r.rowid DESC "
                           "LIMIT ?{} OFFSET ?{}",
                           kNoteColumns, where, limit_at, limit_at + 1)));
  bind_filters(stmt);
  stmt.bind(limit_at, std::clamp<std::int64_t>(query.limit, 1, kMaxReturnRows));
  stmt.bind(limit_at + 1, std::max<std::int64_t>(query.offset, 0));
  RV_ASSIGN(page.rows, storage::collect_rows(stmt, map_purchase_return));
  return page;
}

AppResult<PurchaseReturnDetail> post_purchase_return(AppState& app, const Actor& actor,
                                                     const PReturnArgs& in) {
  const PReturnInput& input = in.input;
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto posted = [&]() -> AppResult<PurchaseReturnDetail> {
    auto earlier = find_return_by_request(*db, input.request_id);
    if (!earlier) return std::unexpected(map_storage_error(earlier.error()));
    if (*earlier) return load_purchase_return_detail(*db, **earlier, settings);

    RV_ASSIGN(PurchaseReturnQuote quote, price_purchase_return(*db, settings.state_code, input));
    if (quote.reason.empty()) {
      return std::unexpected(validation_error("Give a reason for sending these back"));
    }
    const PurchaseReturnPosting posting{domain::financial_year_label(today), domain::format_date(today),
                                        settings.invoice_prefix, input.request_id};
    RV_ASSIGN(storage::RowId id, write_purchase_return(*db, actor, quote, posting));
    return load_purchase_return_detail(*db, id, settings);
  }();
  unlock_db(std::move(db));
  return posted;
}

AppResult<PurchaseReturnPage> list_purchase_returns(AppState& app, const Actor&,
                                                    const ListPurchaseReturnsArgs& in) {
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto page = query_purchase_returns(*db, in.query);
  unlock_db(std::move(db));
  if (!page) return std::unexpected(map_storage_error(page.error()));
  return std::move(*page);
}

AppResult<PurchaseReturnDetail> purchase_return_detail(AppState& app, const Actor&,
                                                       const PurchaseReturnIdArgs& in) {
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto detail = load_purchase_return_detail(*db, in.id, settings);
  unlock_db(std::move(db));
  return detail;
}

}  // namespace rv::app
