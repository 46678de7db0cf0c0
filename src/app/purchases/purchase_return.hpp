#pragma once
// Goods sent back to a supplier on a debit note: the note as the return screen sends it, the
// priced note, and the note as its screen shows it (the stored rows are storage's).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/shop_settings.hpp"
#include "app/wire/line_inputs.hpp"
#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "domain/totals.hpp"
#include "storage/identity.hpp"
#include "storage/purchases/purchase_return.hpp"
#include "storage/suppliers/supplier.hpp"

namespace rv::app {

inline constexpr std::size_t kMaxPurchaseReturnLines = 300;

// The note as entered, in declaration order (the order of the array form).
struct PReturnInput {
  storage::RowId request_id;              // required: posting twice makes one note
  storage::RowId supplier_id;             // required
  std::string reason;                     // required as a key; may be blank while quoting
  std::string note;                       // default ""
  std::vector<PReturnLineInput> lines;    // required
};

struct PurchaseReturnQuote {
  storage::Supplier supplier;
  std::string reason;  // cleaned
  std::string note;    // cleaned
  std::vector<storage::PurchaseReturnLine> lines;
  domain::DocTotals totals;  // never rounded: round_off 0
  domain::Supply supply = domain::Supply::Intra;
};

struct PurchaseReturnDetail {
  storage::PurchaseReturn ret;
  std::vector<storage::PurchaseReturnLine> lines;  // live lines by position
  storage::Supplier supplier;                      // as it is now
  ShopSettings shop;                      // for the print header
};

}  // namespace rv::app
