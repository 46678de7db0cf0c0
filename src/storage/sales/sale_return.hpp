#pragma once
// A sale return: one `sale_returns` row with its `sale_return_lines`. A return is final once
// saved; the bill itself only learns of it through sale_lines.returned_units.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"

namespace rv::storage {

inline constexpr std::string_view kSaleReturnsTable = "sale_returns";
inline constexpr std::string_view kSaleReturnLinesTable = "sale_return_lines";

// The money block of a return. round_off is total minus the sum of the line totals: the last
// return of a bill takes up what the bill's own round-off left over.
struct ReturnTotals {
  domain::Paise gross = 0;
  domain::Paise discount = 0;
  domain::Paise taxable = 0;
  domain::Paise cgst = 0;
  domain::Paise sgst = 0;
  domain::Paise igst = 0;
  domain::Paise round_off = 0;
  domain::Paise total = 0;
  bool operator==(const ReturnTotals&) const = default;
};

// One bill line coming back.
struct SaleReturnLine {
  std::uint32_t line = 0;  // the bill line's position
  RowId medicine_id;
  RowId batch_id;
  std::string name;
  std::string batch_no;
  std::int64_t units = 0;  // loose units, above 0
  bool restock = false;    // back on the shelf
  domain::LineCalc calc;
  bool operator==(const SaleReturnLine&) const = default;
};

struct SaleReturn {
  RowId id;
  std::string return_no;
  std::string return_date;
  std::int64_t created_at = 0;
  std::optional<std::string> by_name;  // none when the user row is gone
  RowId sale_id;
  std::string bill_no;
  std::string bill_date;
  bool credit_note = false;
  std::string reason;
  ReturnTotals totals;
  domain::Paise to_khata = 0;
  domain::Paise refunded = 0;
  std::optional<domain::PaymentMode> refund_mode;  // none when nothing was handed back
  std::vector<SaleReturnLine> lines;
  bool operator==(const SaleReturn&) const = default;
};

}  // namespace rv::storage
