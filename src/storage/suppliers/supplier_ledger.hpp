#pragma once
// The supplier ledger as stored: its kinds of row, a payment row as its voucher reads it, the
// period statement's rows, and the sums the dues are worked out from.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/domain_error.hpp"
#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"

namespace rv::storage {

enum class SupplierLedgerKind : std::uint8_t { Opening, Purchase, Payment, Return, Cancel, Adjust };

// The stored texts, in declaration order; the wire uses the same names.
inline constexpr auto kSupplierLedgerKindNames = std::to_array<std::string_view>(
    {"opening", "purchase", "payment", "return", "cancel", "adjust"});

std::string_view supplier_ledger_kind_text(SupplierLedgerKind kind);
// Exact stored text; refusal Invalid "ledger kind {}".
domain::DomainResult<SupplierLedgerKind> parse_supplier_ledger_kind(std::string_view text);

// The document behind a row: 'purchases' or 'purchase_returns' and its id.
struct SupplierLedgerRef {
  std::string entity;
  RowId id;
};

// One row as written.
struct SupplierLedgerEntry {
  RowId supplier_id{};
  std::string entry_date{};  // "%Y-%m-%d", the business date of the event
  SupplierLedgerKind kind = SupplierLedgerKind::Adjust;
  domain::Paise amount = 0;                       // never 0
  std::optional<domain::SupplierPayMode> mode{};  // payments only; stored '' when none
  std::string pay_ref{};
  std::string note{};
  std::optional<SupplierLedgerRef> reference{};
  std::optional<RowId> request_id{};         // payments from the pay dialog only
  std::optional<std::string> voucher_no{};  // payments only
};

// The ledger row carrying a request id, whichever supplier it is for.
struct SupplierPaymentHit {
  RowId id;
  RowId supplier_id;
};

// A payment row as its voucher shows it.
struct SupplierPayment {
  RowId id;  // the ledger row
  RowId supplier_id;
  std::string voucher_no;  // '' when the row has none
  std::string date;
  domain::Paise amount = 0;  // positive: the money paid
  domain::SupplierPayMode mode = domain::SupplierPayMode::Cash;
  std::string pay_ref;
  std::string note;
  std::optional<std::string> by_name;
};

// What the supplier's rows add up to, apart from the bills: the dues that are not bills
// (opening rows, positive corrections) and the credit (payments, debit notes, negative
// corrections) as a positive sum.
struct SupplierLedgerSums {
  domain::Paise unbilled = 0;
  domain::Paise credit = 0;
};

// A posted bill as the dues are spread over it.
struct BillClaim {
  RowId purchase_id;
  domain::Paise total = 0;
};

// One row of a supplier's statement.
struct SupplierLedgerRow {
  std::string date;
  std::int64_t at = 0;
  SupplierLedgerKind kind = SupplierLedgerKind::Adjust;
  domain::Paise amount = 0;
  std::optional<domain::SupplierPayMode> mode;  // none when stored ''
  std::string pay_ref;
  std::string note;
  std::string reference;  // voucher, "GRN · invoice" or debit note number, else ''
  std::optional<RowId> purchase_id;
  std::optional<RowId> return_id;
  std::optional<RowId> payment_id;  // the row's own id when it is a payment
  domain::Paise balance = 0;        // running balance after this row, filled by the statement's walk
  std::optional<std::string> by_name;
};

}  // namespace rv::storage
