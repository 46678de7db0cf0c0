#pragma once
// Goods sent back to a supplier on a debit note: the note as the return screen sends it, its
// priced lines, the bill lines that can still go back, and the note as posted and read back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/purchases/supplier.hpp"
#include "app/settings/shop_settings.hpp"
#include "app/wire/line_inputs.hpp"
#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "domain/totals.hpp"
#include "storage/identity.hpp"

namespace rv::app {

inline constexpr std::string_view kPurchaseReturnsTable = "purchase_returns";
inline constexpr std::string_view kPurchaseReturnLinesTable = "purchase_return_lines";
inline constexpr std::size_t kMaxPurchaseReturnLines = 300;

// The note as entered, in declaration order (the order of the array form).
struct PReturnInput {
  storage::RowId request_id;              // required: posting twice makes one note
  storage::RowId supplier_id;             // required
  std::string reason;                     // required as a key; may be blank while quoting
  std::string note;                       // default ""
  std::vector<PReturnLineInput> lines;    // required
};

// One priced line; stored as one purchase_return_lines row and read back in the same shape.
struct PurchaseReturnLine {
  storage::RowId id;
  std::int64_t position = 0;
  std::optional<storage::RowId> purchase_line_id;  // none: stock not bought on a bill here
  std::optional<storage::RowId> purchase_id;
  storage::RowId medicine_id;
  storage::RowId batch_id;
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

struct PurchaseReturnQuote {
  Supplier supplier;
  std::string reason;  // cleaned
  std::string note;    // cleaned
  std::vector<PurchaseReturnLine> lines;
  domain::DocTotals totals;  // never rounded: round_off 0
  domain::Supply supply = domain::Supply::Intra;
};

// A bill line that can still go back: units not yet returned, on a batch holding stock.
struct ReturnableLine {
  storage::RowId purchase_line_id;
  storage::RowId purchase_id;
  std::string grn_no;
  std::string invoice_no;
  std::string received_date;
  storage::RowId medicine_id;
  storage::RowId batch_id;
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

// A debit note as shown; the credit mark is not part of it.
struct PurchaseReturn {
  storage::RowId id;
  std::int64_t created_at = 0;
  std::optional<std::string> by_name;
  std::string dn_no;
  std::string return_date;
  storage::RowId supplier_id;
  std::string supplier_name;
  std::string supplier_gstin;
  std::string supplier_state;
  domain::Supply supply = domain::Supply::Intra;
  std::string reason;
  domain::DocTotals totals;
  std::string note;
  std::int64_t items = 0;  // line rows, deleted ones included
};

struct PurchaseReturnDetail {
  PurchaseReturn ret;
  std::vector<PurchaseReturnLine> lines;  // live lines by position
  Supplier supplier;                      // as it is now
  ShopSettings shop;                      // for the print header
};

struct PReturnQuery {
  std::optional<storage::RowId> supplier_id{};
  std::optional<storage::RowId> purchase_id{};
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

}  // namespace rv::app
