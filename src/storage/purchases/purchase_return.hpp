#pragma once
// Debit notes as stored: a note, its lines, the bill lines that can still go back, and the
// bill line a note's line names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "domain/totals.hpp"
#include "storage/identity.hpp"

namespace rv::storage {

inline constexpr std::string_view kPurchaseReturnsTable = "purchase_returns";
inline constexpr std::string_view kPurchaseReturnLinesTable = "purchase_return_lines";

// One priced line; stored as one purchase_return_lines row and read back in the same shape.
struct PurchaseReturnLine {
  RowId id;
  std::int64_t position = 0;
  std::optional<RowId> purchase_line_id;  // none: stock not bought on a bill here
  std::optional<RowId> purchase_id;
  RowId medicine_id;
  RowId batch_id;
  std::string name;
  std::string hsn;
  std::string batch_no;
  std::string expiry;
  std::int64_t pack_size = 1;
  std::int64_t units = 0;
  domain::Paise rate = 0;  // per pack before GST
  domain::BasisPoints gst_bp = 0;
  domain::LineCalc calc;
};

// A bill line that can still go back: units not yet returned, on a batch holding stock.
struct ReturnableLine {
  RowId purchase_line_id;
  RowId purchase_id;
  std::string grn_no;
  std::string invoice_no;
  std::string received_date;
  RowId medicine_id;
  RowId batch_id;
  std::string name;
  std::string batch_no;
  std::string expiry;
  std::int64_t pack_size = 1;
  std::string pack_unit;
  std::string loose_unit;
  domain::Paise rate = 0;
  domain::BasisPoints gst_bp = 0;
  std::int64_t returnable = 0;  // least of the units not yet back and the batch's stock
};

// The bill line a debit-note line names, with what its bill says.
struct ReturnSourceLine {
  RowId purchase_id;
  RowId supplier_id;
  bool posted = false;
  domain::Supply supply = domain::Supply::Intra;
  RowId medicine_id;
  RowId batch_id;
  std::string name;
  std::string hsn;
  std::string batch_no;
  std::string expiry;
  std::int64_t pack_size = 1;
  std::int64_t units = 0;
  std::int64_t returned_units = 0;
  domain::Paise rate = 0;
  domain::BasisPoints gst_bp = 0;
  domain::LineCalc calc;
};

// A debit note as shown; the credit mark is not part of it.
struct PurchaseReturn {
  RowId id;
  std::int64_t created_at = 0;
  std::optional<std::string> by_name;
  std::string dn_no;
  std::string return_date;
  RowId supplier_id;
  std::string supplier_name;
  std::string supplier_gstin;
  std::string supplier_state;
  domain::Supply supply = domain::Supply::Intra;
  std::string reason;
  domain::DocTotals totals;
  std::string note;
  std::int64_t items = 0;  // line rows, deleted ones included
};

// What a new note stores besides its lines.
struct PurchaseReturnHeader {
  RowId request_id;
  std::string dn_no;
  std::string fy;
  std::string return_date;
  RowId supplier_id;
  std::string supplier_name;
  std::string supplier_gstin;
  std::string supplier_state;
  domain::Supply supply = domain::Supply::Intra;
  std::string reason;
  domain::DocTotals totals;
  std::string note;
};

struct PReturnQuery {
  std::optional<RowId> supplier_id{};
  std::optional<RowId> purchase_id{};
  std::string from{};  // "%Y-%m-%d" or "" for no bound
  std::string to{};
  std::int64_t limit = 0;  // clamped to 1..500
  std::int64_t offset = 0;
};

struct PurchaseReturnPage {
  std::vector<PurchaseReturn> rows;
  std::int64_t total = 0;     // notes matching, all pages
  domain::Paise amount = 0;   // their totals, all pages
};

}  // namespace rv::storage
