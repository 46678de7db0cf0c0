#pragma once
// A supplier's bill (goods received note) from entry to record: the bill as the entry screen
// sends it, the bill priced line by line, and the bill as posted and read back.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/wire/line_inputs.hpp"
#include "app/wire/wire_enums.hpp"
#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "domain/totals.hpp"
#include "storage/identity.hpp"
#include "storage/purchases/purchase.hpp"
#include "storage/suppliers/supplier.hpp"

namespace rv::app {

// The bill as entered, in declaration order (the order of the array form).
struct PurchaseInput {
  storage::RowId request_id;                 // required: saving twice makes one bill
  storage::RowId supplier_id;                // required
  std::string invoice_no;                    // required
  std::string invoice_date;                  // required, "%Y-%m-%d"
  std::optional<domain::Paise> invoice_total;  // the total printed on the supplier's bill
  std::vector<PurchaseLineInput> lines;      // required
  std::string note;                          // default ""
  std::optional<PaidNow> paid;               // money handed over on delivery
  std::optional<storage::RowId> po_id;       // the purchase order the goods came against
};

// What the entry screen shows of a priced line.
struct PurchaseQuoteLineResult {
  std::string name;
  std::int64_t pack_size = 1;
  std::string pack_label;
  std::int64_t units = 0;  // loose units into stock
  domain::BasisPoints gst_bp = 0;
  domain::LineCalc calc;
  domain::Paise cost = 0;  // per pack: free packs, and GST for a shop that can't claim it
  domain::Paise sale = 0;  // per pack, GST included
  std::int64_t margin_bp = 0;
  bool adds_to_batch = false;
  std::optional<storage::LastBuy> last_buy;
  std::vector<std::string> warnings;
};

// One priced line: what posting writes, with the screen view inside.
struct PurchaseQuoteLine {
  PurchaseLineInput input;
  std::string hsn;
  std::string batch_no;  // cleaned, upper-cased
  std::string expiry;    // "%Y-%m-%d"
  std::optional<std::string> mfg_date;
  std::optional<storage::RowId> batch_id;  // the batch topped up, when adds_to_batch
  PurchaseQuoteLineResult view;
};

struct PurchaseQuote {
  storage::Supplier supplier;
  std::string invoice_no;    // cleaned, upper-cased
  std::string invoice_date;  // "%Y-%m-%d"
  std::string note;
  std::vector<PurchaseQuoteLine> lines;
  std::vector<std::string> warnings;
  domain::DocTotals totals;
  domain::Paise exact = 0;
  domain::Supply supply = domain::Supply::Intra;
};

}  // namespace rv::app
