#pragma once
// A posted bill: one `sales` row with its `sale_lines` and `sale_payments` rows. The party,
// the medicine and batch details of each line and the pharmacist are copied onto the bill as
// they were on the day, so later edits of a customer, a medicine or the settings never change
// a bill already printed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "domain/totals.hpp"
#include "storage/identity.hpp"

namespace rv::storage {

inline constexpr std::string_view kSalesTable = "sales";
inline constexpr std::string_view kSaleLinesTable = "sale_lines";
inline constexpr std::string_view kSalePaymentsTable = "sale_payments";

// Customer, patient, prescriber and prescription note, as typed at the counter or copied from
// the saved customer and prescriber; stored in the bill's twelve party columns.
struct BillParty {
  std::optional<RowId> customer_id;  // none: walk-in
  std::string customer_name;
  std::string customer_phone;
  std::string customer_address;
  std::string customer_gstin;
  std::string customer_state;
  std::string patient_name;
  std::string patient_address;
  std::optional<RowId> prescriber_id;
  std::string prescriber_name;
  std::string prescriber_reg;
  std::string rx_note;
  bool operator==(const BillParty&) const = default;
};

// One line of a bill, always from one batch.
struct SaleLine {
  RowId medicine_id;
  RowId batch_id;
  std::string name;
  std::string manufacturer;
  std::string hsn;
  domain::Schedule schedule = domain::Schedule::None;
  std::int64_t pack_size = 1;
  std::string pack_unit;
  std::string loose_unit;
  std::string batch_no;
  std::string expiry;  // "%Y-%m-%d"
  std::int64_t units = 0;          // loose units sold
  domain::Paise mrp = 0;           // per pack
  domain::Paise rate = 0;          // per pack before discount; never above mrp
  std::optional<domain::Paise> cost;  // per pack; none when the batch never had one
  domain::BasisPoints discount_bp = 0;
  domain::BasisPoints gst_bp = 0;
  domain::LineCalc calc;
  std::int64_t returned_units = 0;
  bool operator==(const SaleLine&) const = default;
};

// One payment of a bill; a credit payment is the part put on the customer's khata.
struct SalePayment {
  domain::PaymentMode mode = domain::PaymentMode::Cash;
  domain::Paise amount = 0;
  std::string reference;  // empty when none
  bool operator==(const SalePayment&) const = default;
};

// One bill as read back. totals.exact is not stored: it reads as grand_total - round_off.
struct Sale {
  RowId id;
  std::string bill_no;
  std::string bill_date;  // business date of the posting
  std::int64_t created_at = 0;
  std::optional<std::string> by_name;  // none when the user row is gone
  domain::DocStatus status = domain::DocStatus::Posted;
  BillParty party;
  domain::Supply supply = domain::Supply::Intra;
  domain::DocTotals totals;
  domain::Paise paid = 0;    // received at the counter
  domain::Paise credit = 0;  // put on the customer's khata
  std::string pharmacist_name;
  std::string pharmacist_reg;
  std::string schedule_reason;
  std::string cancel_reason;
  std::optional<std::int64_t> cancelled_at;
  std::int64_t version = 1;
  bool operator==(const Sale&) const = default;
};

}  // namespace rv::storage
