#pragma once
// The item rows of a supplier's invoice file turned into purchase line values, before they are
// matched to medicines: which rows are items, and each value cell through its reader. A pure
// function of the rows and the user's column choices.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/import/import_file.hpp"
#include "app/import/purchase_cells.hpp"
#include "app/wire/line_inputs.hpp"
#include "domain/money.hpp"

namespace rv::app {

// A bill with more lines than this is likely a stock list.
inline constexpr std::size_t kMaxPurchaseFileLines = 300;

struct PurchaseFileRow {
  std::uint32_t line = 0;
  std::string item;      // trimmed
  std::string batch_no;  // trimmed and upper-cased; "" when absent
  std::optional<std::string> expiry;  // "%Y-%m-%d"
  std::optional<domain::Paise> mrp;
  std::optional<std::int64_t> qty;
  std::optional<std::int64_t> free;
  std::optional<domain::Paise> rate;
  std::optional<domain::BasisPoints> discount_bp;
  std::optional<domain::BasisPoints> gst_bp;
  Problems problems;  // in reading order: qty, free, rate, mrp, discount, gst, expiry
  // For matching only.
  std::optional<std::string> manufacturer;
  std::optional<std::string> barcode;
  bool operator==(const PurchaseFileRow&) const = default;
};

struct PurchaseFileRows {
  std::vector<PurchaseFileRow> lines;
  std::uint32_t skipped = 0;  // rows below the header without item or quantity, and totals
};

// "Choose at least the item name and quantity columns"; "Each field can come from one column
// only" (one column under two fields is allowed).
AppResult<void> check_purchase_columns(const std::vector<ColumnMap>& columns);

// Rows up to the header line are passed over uncounted. "That file has more than 300 items —
// a bill this size is likely a stock list. Use Inventory → Import instead."; "No items found
// below the header line — check the item name and quantity columns".
AppResult<PurchaseFileRows> read_purchase_rows(const std::vector<SheetRow>& rows,
                                               std::uint32_t header_line,
                                               const std::vector<ColumnMap>& columns,
                                               DateOrder order);

}  // namespace rv::app
