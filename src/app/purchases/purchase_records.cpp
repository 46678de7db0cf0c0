#include "app/purchases/purchase_records.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "app/auth/access.hpp"
#include "app/frame/text_input.hpp"
#include "app/purchases/supplier_ledger.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/like_pattern.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/purchases/purchase_return_store.hpp"
#include "storage/purchases/purchase_store.hpp"
#include "storage/row_reads.hpp"

namespace rv::app {
namespace {

constexpr std::uint64_t kMaxPurchaseRows = 500;
constexpr std::int64_t kMaxDetailReturns = 100;

AppResult<std::string> check_list_date(std::string_view text) {
  const std::string_view trimmed = domain::trim_unicode(text);
  if (trimmed.empty()) return std::string();
  if (!domain::parse_date(trimmed)) return std::unexpected(validation_error("Date is not a valid date"));
  return std::string(trimmed);
}

// The invoice date plus the credit days; today when the sum leaves the calendar.
domain::Date due_date_of(const domain::Date& invoice, std::int64_t credit_days,
                         const domain::Date& today) {
  if (credit_days < 0 || credit_days > 2147483647) return today;
  auto due = domain::civil_from_days(domain::days_from_civil(invoice) + credit_days);
  return due ? *due : today;
}

}  // namespace

AppResult<std::optional<std::string>> check_purchase_cancellable(
    storage::Db& db, const std::vector<storage::PurchaseLine>& lines) {
  using Verdict = std::optional<std::string>;
  for (const storage::PurchaseLine& line : lines) {
    if (line.returned_units > 0) {
      return Verdict{fmt::format("Some of {} was already returned to the supplier", line.name)};
    }
    auto batch = storage::get_batch(db, line.batch_id);
    if (!batch) return std::unexpected(map_storage_error(batch.error()));
    if (batch->qty_units < line.units) {
      return Verdict{fmt::format(
          "Some of {} batch {} is already sold or moved — make a purchase return instead",
          line.name, line.batch_no)};
    }
  }
  return Verdict{};
}

AppResult<PurchaseDetail> load_purchase_detail(storage::Db& db, const storage::RowId& id,
                                               const domain::Date& today) {
  PurchaseDetail d;
  auto read = [&]() -> storage::StorageResult<SupplierDues> {
    RV_ASSIGN(d.purchase, storage::load_purchase(db, id));
    RV_ASSIGN(d.lines, storage::load_purchase_lines(db, id));
    RV_ASSIGN(d.supplier, load_supplier(db, d.purchase.supplier_id));
    return allocate_supplier_dues(db, d.purchase.supplier_id);
  }();
  if (!read) return std::unexpected(map_storage_error(read.error()));
  d.due = read->due_of(id);
  const auto invoice = domain::parse_date(domain::trim_unicode(d.purchase.invoice_date));
  if (!invoice) return std::unexpected(validation_error("Invoice date is not a valid date"));
  const domain::Date due = due_date_of(*invoice, d.supplier.credit_days, today);
  if (d.purchase.status == DocStatus::Cancelled) {
    d.cancel_blocked = "This bill is already cancelled";
  } else {
    RV_ASSIGN(d.cancel_blocked, check_purchase_cancellable(db, d.lines));
  }
  auto returns = storage::query_purchase_returns(
      db, storage::PReturnQuery{.purchase_id = id, .limit = kMaxDetailReturns});
  if (!returns) return std::unexpected(map_storage_error(returns.error()));
  d.returns = std::move(returns->rows);
  d.due_date = domain::format_date(due);
  d.overdue = domain::days_apart(today, due) > 0 && d.due > 0;
  return d;
}

AppResult<PurchaseListPage> list_purchases(AppState& app, const Actor&, const ListPurchasesArgs& in) {
  const PurchaseQuery& query = in.query;
  if (domain::count_code_points(query.q) > kMaxSearchChars) {
    return std::unexpected(validation_error("Search text is too long"));
  }
  RV_ASSIGN(std::string from, check_list_date(query.from));
  RV_ASSIGN(std::string to, check_list_date(query.to));

  std::vector<std::string> params;
  std::string where = "p.deleted_at IS NULL";
  auto add = [&](std::string_view condition, std::string value) {
    params.push_back(std::move(value));
    where += fmt::format(" AND {}", fmt::format(fmt::runtime(condition), params.size()));
  };
  if (!from.empty()) add("p.received_date >= ?{}", from);
  if (!to.empty()) add("p.received_date <= ?{}", to);
  if (query.supplier_id) add("p.supplier_id = ?{}", query.supplier_id->text());
  if (query.po_id) add("p.po_id = ?{}", query.po_id->text());
  if (query.status) add("p.status = ?{}", std::string(wire::wire_name(*query.status)));
  if (const std::string_view q = domain::trim_unicode(query.q); !q.empty()) {
    add("(p.grn_no LIKE '%' || ?{0} || '%' ESCAPE '\\' OR p.invoice_no LIKE '%' || ?{0} || '%' "
        "ESCAPE '\\' OR p.supplier_name LIKE '%' || ?{0} || '%' ESCAPE '\\')",
        storage::escape_like(q));
  }
  auto bind_filters = [&](storage::Stmt& stmt) {
    for (std::size_t i = 0; i < params.size(); ++i) stmt.bind(static_cast<int>(i + 1), params[i]);
  };
  const int limit_at = static_cast<int>(params.size()) + 1;

  RV_ASSIGN(DbGuard db, lock_db(app));
  auto page = [&]() -> storage::StorageResult<PurchaseListPage> {
    PurchaseListPage out;
    RV_ASSIGN(auto counts,
              db->prepare(fmt::format("SELECT count(*), coalesce(sum(CASE WHEN p.status = "
                                      "'posted' THEN p.total END), 0) FROM purchases p WHERE {}",
                                      where)));
    bind_filters(counts);
    RV_ASSIGN(bool counted, counts.step());
    if (!counted) return std::unexpected(storage::Db::no_row_error());
    out.total = counts.int64(0);
    out.amount = counts.int64(1);
    counts.reset();

    RV_ASSIGN(auto stmt,
              db->prepare(fmt::format(
                  "SELECT p.id, p.grn_no, p.received_date, p.supplier_id, p.supplier_name, "
                  "p.invoice_no, p.invoice_date, "
                  "(SELECT count(*) FROM purchase_lines l WHERE l.purchase_id = p.id), p.total, "
                  "p.status, u.display_name, "
                  "date(p.invoice_date, '+' || coalesce(s.credit_days, 0) || ' days') "
                  "FROM purchases p LEFT JOIN users u ON u.id = p.created_by "
                  "LEFT JOIN suppliers s ON s.id = p.supplier_id WHERE {} "
                  "ORDER BY p.received_date DESC, p.created_at DESC, p.rowid DESC "
                  "LIMIT ?{} OFFSET ?{}",
                  where, limit_at, limit_at + 1)));
    bind_filters(stmt);
    stmt.bind(limit_at, static_cast<std::int64_t>(
                            std::clamp<std::uint64_t>(query.limit, 1, kMaxPurchaseRows)));
    stmt.bind(limit_at + 1, static_cast<std::int64_t>(std::min<std::uint64_t>(
                                query.offset, std::numeric_limits<std::int64_t>::max())));
    RV_ASSIGN(out.rows, storage::collect_rows(stmt, [](const storage::Stmt& s)
                                                        -> storage::StorageResult<PurchaseListRow> {
      PurchaseListRow r;
      RV_ASSIGN(r.id, storage::column_row_id(s, 0));
      r.grn_no = s.text(1);
      r.received_date = s.text(2);
      RV_ASSIGN(r.supplier_id, storage::column_row_id(s, 3));
      r.supplier_name = s.text(4);
      r.invoice_no = s.text(5);
      r.invoice_date = s.text(6);
      r.items = s.int64(7);
      r.total = s.int64(8);
      r.status = *storage::parse_bill_status(s.text(9));
      r.by_name = s.opt_text(10);
      r.due_date = s.opt_text(11).value_or("");
      return r;
    }));
    // Each supplier's dues once per page, however many of its bills are on it.
    std::vector<std::pair<storage::RowId, SupplierDues>> dues;
    for (PurchaseListRow& row : out.rows) {
      if (row.status != DocStatus::Posted) continue;
      auto known = std::ranges::find(dues, row.supplier_id, &std::pair<storage::RowId, SupplierDues>::first);
      if (known == dues.end()) {
        RV_ASSIGN(SupplierDues d, allocate_supplier_dues(*db, row.supplier_id));
        dues.emplace_back(row.supplier_id, std::move(d));
        known = std::prev(dues.end());
      }
      row.due = known->second.due_of(row.id);
    }
    return out;
  }();
  unlock_db(std::move(db));
  if (!page) return std::unexpected(map_storage_error(page.error()));
  return std::move(*page);
}

AppResult<PurchaseListPage> query_purchases(AppState& app, std::string_view token,
                                            const PurchaseQuery& query) {
  RV_ASSIGN(Actor actor, require_purchases_view(app, token));
  return list_purchases(app, actor, ListPurchasesArgs{query});
}

AppResult<PurchaseDetail> purchase_detail(AppState& app, const Actor&, const PurchaseIdArgs& in) {
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto detail = load_purchase_detail(*db, in.id, today);
  unlock_db(std::move(db));
  return detail;
}

storage::StorageResult<std::vector<PurchaseBoardRow>> load_purchase_board_rows(
    storage::Db& db, std::string_view since) {
  RV_ASSIGN(auto stmt,
            db.prepare("SELECT p.id, p.grn_no, p.invoice_no, p.received_date, p.supplier_id, "
                       "p.supplier_name, p.total, "
                       "(SELECT count(*) FROM purchase_lines l WHERE l.purchase_id = p.id), "
                       "date(p.invoice_date, '+' || coalesce(s.credit_days, 0) || ' days') "
                       "FROM purchases p LEFT JOIN suppliers s ON s.id = p.supplier_id "
                       "WHERE p.deleted_at IS NULL AND p.status = 'posted' "
                       "AND (p.received_date >= ?1 "
                       "OR coalesce((SELECT sum(g.amount) FROM supplier_ledger g "
                       "WHERE g.supplier_id = p.supplier_id), 0) > 0) "
                       "ORDER BY p.received_date DESC, p.created_at DESC LIMIT 2000"));
  stmt.bind(1, since);
  return storage::collect_rows(stmt, [](const storage::Stmt& s) -> storage::StorageResult<PurchaseBoardRow> {
    PurchaseBoardRow r;
    RV_ASSIGN(r.id, storage::column_row_id(s, 0));
    r.grn_no = s.text(1);
    r.invoice_no = s.text(2);
    r.received_date = s.text(3);
    RV_ASSIGN(r.supplier_id, storage::column_row_id(s, 4));
    r.supplier_name = s.text(5);
    r.total = s.int64(6);
    r.items = s.int64(7);
    r.due_date = s.opt_text(8).value_or("");
    return r;
  });
}

}  // namespace rv::app
