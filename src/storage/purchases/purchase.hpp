#pragma once
// A supplier's bill as posted and read back, its lines, and what entering a new bill looks up
// among the posted ones.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "domain/totals.hpp"
#include "storage/identity.hpp"

namespace rv::storage {

inline constexpr std::string_view kPurchasesTable = "purchases";
inline constexpr std::string_view kPurchaseLinesTable = "purchase_lines";

// The bill row as posting writes it; status takes the default "posted".
struct NewPurchase {
  RowId request_id;
  std::string grn_no;
  std::string fy;
  std::string received_date;
  RowId supplier_id;
  std::string supplier_name;
  std::string supplier_gstin;
  std::string supplier_state;
  std::string invoice_no;
  std::string invoice_date;
  domain::Supply supply = domain::Supply::Intra;
  domain::DocTotals totals;  // exact is not stored
  std::string note;
  std::optional<RowId> po_id;
};

// A posted bill as read.
struct Purchase {
  RowId id;
  std::int64_t version = 0;
  std::int64_t created_at = 0;
  std::optional<std::string> by_name;
  std::string grn_no;
  std::string received_date;
  RowId supplier_id;
  std::string supplier_name;
  std::string supplier_gstin;
  std::string supplier_state;
  std::string invoice_no;
  std::string invoice_date;
  domain::Supply supply = domain::Supply::Intra;
  domain::DocTotals totals;
  std::string note;
  domain::DocStatus status = domain::DocStatus::Posted;
  std::optional<std::string> cancel_reason;
  std::optional<std::int64_t> cancelled_at;
  std::optional<RowId> po_id;
  std::optional<std::string> po_no;
};

// One line of a bill, as written and read back.
struct PurchaseLine {
  RowId id;
  std::int64_t position = 0;
  RowId medicine_id;
  RowId batch_id;
  std::string name;
  std::string hsn;
  std::int64_t pack_size = 1;
  std::string batch_no;
  std::string expiry;
  domain::Paise mrp = 0;
  std::int64_t qty = 0;
  std::int64_t free = 0;
  std::int64_t units = 0;
  domain::Paise rate = 0;
  domain::BasisPoints discount_bp = 0;
  domain::BasisPoints gst_bp = 0;
  domain::LineCalc calc;
  domain::Paise cost = 0;
  std::int64_t returned_units = 0;
};

// A posted, live bill carrying an invoice number.
struct PostedInvoice {
  RowId id;
  std::string grn_no;
};

// The last posted purchase line of a medicine with packs bought.
struct LastBuy {
  domain::Paise rate = 0;
  domain::BasisPoints discount_bp = 0;
  domain::BasisPoints gst_bp = 0;
  domain::Paise mrp = 0;
  std::string supplier_name;
  std::string date;  // that bill's received_date
};

}  // namespace rv::storage
