#include "app/purchases/supplier_ledger.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "app/purchases/supplier.hpp"
#include "domain/try.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::app {

std::string_view supplier_ledger_kind_text(SupplierLedgerKind kind) {
  return wire::wire_name(kind);
}

domain::DomainResult<SupplierLedgerKind> parse_supplier_ledger_kind(std::string_view text) {
  auto kind = wire::enum_from_name<SupplierLedgerKind>(text);
  if (!kind)
    return std::unexpected(domain::DomainError::invalid(fmt::format("ledger kind {}", text)));
  return *kind;
}

storage::StorageResult<storage::RowId> append_supplier_ledger(storage::Db& db, const Actor& actor,
                                                              const SupplierLedgerEntry& e) {
  if (e.amount == 0) return std::unexpected(domain::DomainError::invalid("Amount can't be zero"));
  if (e.amount > domain::kMaxEnteredAmount || e.amount < -domain::kMaxEnteredAmount) {
    return std::unexpected(domain::amount_too_large_error());
  }
  const storage::RowId id = storage::new_row_id();
  storage::Columns columns{
      {"supplier_id", e.supplier_id},
      {"entry_date", e.entry_date},
      {"kind", supplier_ledger_kind_text(e.kind)},
      {"amount", e.amount},
      {"mode", e.mode ? domain::supplier_pay_mode_text(*e.mode) : std::string_view()},
      {"pay_ref", e.pay_ref},
      {"note", e.note},
      {"ref_entity", e.reference ? storage::SqlValue(e.reference->entity) : storage::SqlValue()},
      {"ref_id", e.reference ? storage::SqlValue(e.reference->id) : storage::SqlValue()},
      {"request_id", e.request_id},
      {"voucher_no", e.voucher_no},
  };
  RV_TRY(storage::insert_row(db, kSupplierLedgerTable, actor.identity, id, columns));
  return id;
}

storage::StorageResult<std::optional<SupplierPaymentHit>> find_supplier_payment_by_request(
    storage::Db& db, const storage::RowId& request_id) {
  RV_ASSIGN(auto row,
            db.query_row("SELECT id, supplier_id FROM supplier_ledger WHERE request_id = ?1",
                         request_id.text()));
  if (!row) return std::optional<SupplierPaymentHit>{};
  SupplierPaymentHit hit;
  RV_ASSIGN(hit.id, storage::column_row_id(*row, 0));
  RV_ASSIGN(hit.supplier_id, storage::column_row_id(*row, 1));
  return std::optional<SupplierPaymentHit>{hit};
}

domain::Paise SupplierDues::due_of(const storage::RowId& purchase_id) const {
  for (const auto& [id, due] : bill_dues) {
    if (id == purchase_id) return due;
  }
  return 0;
}

storage::StorageResult<SupplierDues> allocate_supplier_dues(storage::Db& db,
                                                            const storage::RowId& supplier_id) {
  const std::string id = supplier_id.text();
  RV_ASSIGN(auto totals,
            db.query_row("SELECT "
                         "coalesce(sum(CASE WHEN kind IN ('opening','adjust') AND amount > 0 "
                         "THEN amount END), 0), "
                         "-coalesce(sum(CASE WHEN kind IN ('payment','return') "
                         "OR (kind = 'adjust' AND amount < 0) THEN amount END), 0) "
                         "FROM supplier_ledger WHERE supplier_id = ?1",
                         id));
  if (!totals) return std::unexpected(storage::Db::no_row_error());
  const domain::Paise unbilled = totals->int64(0);
  domain::Paise credit = std::max<domain::Paise>(totals->int64(1), 0);
  totals.reset();

  // The un-billed due is the first claim and is not listed.
  const domain::Paise taken = std::min(std::max<domain::Paise>(unbilled, 0), credit);
  credit -= taken;

  SupplierDues dues;
  RV_ASSIGN(auto stmt, db.prepare("SELECT id, total FROM purchases WHERE supplier_id = ?1 AND "
                                  "status = 'posted' AND deleted_at IS NULL "
                                  "ORDER BY invoice_date, created_at, rowid"));
  stmt.bind(1, id);
  for (;;) {
    RV_ASSIGN(bool has_row, stmt.step());
    if (!has_row) break;
    RV_ASSIGN(storage::RowId bill, storage::column_row_id(stmt, 0));
    const domain::Paise total = stmt.int64(1);
    const domain::Paise applied = std::min(std::max<domain::Paise>(total, 0), credit);
    credit -= applied;
    dues.bill_dues.emplace_back(bill, total - applied);
  }
  dues.unapplied = credit;
  return dues;
}

}  // namespace rv::app
