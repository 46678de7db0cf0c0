#pragma once
// The lines and payments of the documents the counter and back office send. The readers
// check only form and integer range; quantities, rates and line numbers are checked by the
// operation that uses them (a negative payment amount passes here).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/wire/reader.hpp"
#include "app/wire/wire_enums.hpp"
#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/sales/sale.hpp"

namespace rv::app {

// A bill's payment (storage/sales/sale.hpp): mode and amount required, reference default "".
using storage::SalePayment;

struct PaidNow {
  domain::Paise amount = 0;                                          // required
  domain::SupplierPayMode mode = domain::SupplierPayMode::Cash;      // required
  std::string pay_ref;                                               // default ""
  bool operator==(const PaidNow&) const = default;
};

struct ColumnMap {
  ColumnField field = ColumnField::Name;  // required
  std::uint32_t column = 0;               // required
  bool operator==(const ColumnMap&) const = default;
};

struct PoLineInput {
  storage::RowId medicine_id;          // required
  std::int64_t qty = 0;                // required, packs
  std::optional<domain::Paise> rate;   // default none
  bool operator==(const PoLineInput&) const = default;
};

struct PReturnLineInput {
  std::optional<storage::RowId> purchase_line_id;  // default none
  std::optional<storage::RowId> batch_id;          // default none
  std::int64_t units = 0;                          // required
  std::optional<domain::Paise> rate;               // default none
  std::optional<domain::BasisPoints> gst_bp;       // default none
  bool operator==(const PReturnLineInput&) const = default;
};

struct BillLineInput {
  storage::RowId medicine_id;              // required
  std::optional<storage::RowId> batch_id;  // optional: none lets the bill pick by expiry
  std::int64_t units = 0;                  // required
  domain::BasisPoints discount_bp = 0;     // default 0
  bool operator==(const BillLineInput&) const = default;
};

struct ReturnLineInput {
  std::uint32_t line = 0;   // required: position of the bill line
  std::int64_t units = 0;   // required
  bool restock = false;     // required
  bool operator==(const ReturnLineInput&) const = default;
};

struct PurchaseLineInput {
  storage::RowId medicine_id;                 // required
  std::string batch_no;                       // required
  std::string expiry;                         // required, as typed
  std::optional<std::string> mfg_date;        // default none
  domain::Paise mrp = 0;                      // required
  std::optional<domain::Paise> sale;          // default none
  std::int64_t qty = 0;                       // required
  std::int64_t free = 0;                      // default 0
  domain::Paise rate = 0;                     // required, before GST
  domain::BasisPoints discount_bp = 0;        // default 0
  std::optional<domain::BasisPoints> gst_bp;  // default none
  bool operator==(const PurchaseLineInput&) const = default;
};

struct RxLineInput {
  storage::RowId medicine_id;  // required
  std::int64_t units = 0;      // required
  std::string note;            // default ""
  bool operator==(const RxLineInput&) const = default;
};

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<SalePayment>& WireRecord<SalePayment>::layout();
template <> const RecordSpec<PaidNow>& WireRecord<PaidNow>::layout();
template <> const RecordSpec<ColumnMap>& WireRecord<ColumnMap>::layout();
template <> const RecordSpec<PoLineInput>& WireRecord<PoLineInput>::layout();
template <> const RecordSpec<PReturnLineInput>& WireRecord<PReturnLineInput>::layout();
template <> const RecordSpec<BillLineInput>& WireRecord<BillLineInput>::layout();
template <> const RecordSpec<ReturnLineInput>& WireRecord<ReturnLineInput>::layout();
template <> const RecordSpec<PurchaseLineInput>& WireRecord<PurchaseLineInput>::layout();
template <> const RecordSpec<RxLineInput>& WireRecord<RxLineInput>::layout();
}  // namespace rv::app::wire
