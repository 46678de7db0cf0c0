/*
 * Reads saved purchase bills back for the list and for a single bill's page. Amounts still owed
 * come from allocate_supplier_dues, which works on a whole supplier, and each bill's share is then
 * picked out by its id. load_purchase_detail adds the due date, the returns and the reason, if
 * there is one, why the bill can't be cancelled. The two entry points that take AppState hold the
 * database lock around their reads and let go of it before returning the result.
 */
#include "app/purchases/purchase_records.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "app/auth/access.hpp"
#include "app/base/mapped.hpp"
#include "app/base/text_input.hpp"
#include "app/purchases/supplier_ledger.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/purchases/purchase_list.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/purchases/purchase_return_store.hpp"
#include "storage/purchases/purchase_store.hpp"
#include "storage/suppliers/supplier_store.hpp"

namespace rv::app {
namespace {

// A larger limit in the query is cut down to this, not refused.
constexpr std::uint64_t kMaxPurchaseRows = 500;
constexpr std::int64_t kMaxDetailReturns = 100;

// A blank date gives an empty string and no refusal; other text must be a real date and is
// returned trimmed.
AppResult<std::string> check_list_date(std::string_view text) {
  const std::string_view trimmed = domain::trim_unicode(text);
  if (trimmed.empty()) return std::string();
  if (!domain::parse_date(trimmed)) return std::unexpected(validation_error("Date is not a valid date"));
  return std::string(trimmed);
}

// The invoice date plus the credit days; today when the sum leaves the calendar.
domain::Date due_date_of(const domain::Date& invoice, std::int64_t credit_days,
                         const domain::Date& today) {
  // Checked before the addition so that extreme credit days never reach the calendar sum.
  // Ordinarily 2025-01-15 with 30 days gives 2025-02-14.
  if (credit_days < 0 || credit_days > 2147483647) return today;
  auto due = domain::civil_from_days(domain::days_from_civil(invoice) + credit_days);
  return due ? *due : today;
}

}  // namespace

// An empty optional means the bill can be cancelled, and text says why not; a storage failure is
// an error and not a verdict. The first blocking line decides.
AppResult<std::optional<std::string>> check_purchase_cancellable(
    storage::Db& db, const std::vector<storage::PurchaseLine>& lines) {
  using Verdict = std::optional<std::string>;
  for (const storage::PurchaseLine& line : lines) {
    if (line.returned_units > 0) {
      return Verdict{fmt::format("Some of {} was already returned to the supplier", line.name)};
    }
    RV_ASSIGN(auto batch, read_or_map(storage::get_batch(db, line.batch_id)));
    // Compares with all the batch holds, whichever bill brought it: with 120 units on this line,
    // 130 left in a topped-up batch passes and 119 blocks.
    if (batch.qty_units < line.units) {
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
  // Groups the reads so that one mapping below covers their storage errors. The purchase is read
  // first because it names the supplier.
  auto read = [&]() -> storage::StorageResult<SupplierDues> {
    RV_ASSIGN(d.purchase, storage::load_purchase(db, id));
    RV_ASSIGN(d.lines, storage::load_purchase_lines(db, id));
    RV_ASSIGN(d.supplier, storage::load_supplier(db, d.purchase.supplier_id));
    return allocate_supplier_dues(db, d.purchase.supplier_id);
  }();
  RV_ASSIGN(const SupplierDues dues, read_or_map(std::move(read)));
  d.due = dues.due_of(id);
  const auto invoice = domain::parse_date(domain::trim_unicode(d.purchase.invoice_date));
  if (!invoice) return std::unexpected(validation_error("Invoice date is not a valid date"));
  const domain::Date due = due_date_of(*invoice, d.supplier.credit_days, today);
  // A cancelled bill is answered without looking at the stock.
  if (d.purchase.status == DocStatus::Cancelled) {
    d.cancel_blocked = "This bill is already cancelled";
  } else {
    RV_ASSIGN(d.cancel_blocked, check_purchase_cancellable(db, d.lines));
  }
  RV_ASSIGN(storage::PurchaseReturnPage returns,
            read_or_map(storage::query_purchase_returns(
                db, storage::PReturnQuery{.purchase_id = id, .limit = kMaxDetailReturns})));
  d.returns = std::move(returns.rows);
  d.due_date = domain::format_date(due);
  // Starts the day after the due date, and only while something is still owed.
  d.overdue = domain::days_apart(today, due) > 0 && d.due > 0;
  return d;
}

AppResult<storage::PurchaseListPage> list_purchases(AppState& app, const Actor&, const ListPurchasesArgs& in) {
  const PurchaseQuery& query = in.query;
  if (domain::count_code_points(query.q) > kMaxSearchChars) {
    return std::unexpected(validation_error("Search text is too long"));
  }
  RV_ASSIGN(std::string from, check_list_date(query.from));
  RV_ASSIGN(std::string to, check_list_date(query.to));

  // Limit and offset arrive unsigned and are capped before the casts; an offset beyond the signed
  // 64-bit range would otherwise turn negative.
  const storage::PurchaseListQuery list_query{
      .from = std::move(from),
      .to = std::move(to),
      .q = query.q,
      .supplier_id = query.supplier_id,
      .po_id = query.po_id,
      .status = query.status,
      .limit = static_cast<std::int64_t>(std::min<std::uint64_t>(query.limit, kMaxPurchaseRows)),
      .offset = static_cast<std::int64_t>(
          std::min<std::uint64_t>(query.offset, std::numeric_limits<std::int64_t>::max()))};

  RV_ASSIGN(DbGuard db, lock_db(app));
  auto page = [&]() -> storage::StorageResult<storage::PurchaseListPage> {
    RV_ASSIGN(storage::PurchaseListPage out, storage::query_purchase_page(*db, list_query));
    // Each supplier's dues once per page, however many of its bills are on it.
    std::vector<std::pair<storage::RowId, SupplierDues>> dues;
    for (storage::PurchaseListRow& row : out.rows) {
      // Only posted bills get a due amount; other rows keep what the query gave them.
      if (row.status != DocStatus::Posted) continue;
      auto known = std::ranges::find(dues, row.supplier_id, &std::pair<storage::RowId, SupplierDues>::first);
      if (known == dues.end()) {
        RV_ASSIGN(SupplierDues d, allocate_supplier_dues(*db, row.supplier_id));
        dues.emplace_back(row.supplier_id, std::move(d));
        // Adding to the vector can move its elements and leave the old iterator dangling, so it is
        // taken afresh.
        known = std::prev(dues.end());
      }
      row.due = known->second.due_of(row.id);
    }
    return out;
  }();
  // Reached on failure too, since the lambda hands errors back as a value; mapping them needs no
  // lock.
  unlock_db(std::move(db));
  return read_or_map(std::move(page));
}

AppResult<PurchaseDetail> purchase_detail(AppState& app, const Actor&, const PurchaseIdArgs& in) {
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto detail = load_purchase_detail(*db, in.id, today);
  unlock_db(std::move(db));
  return detail;
}

}  // namespace rv::app
