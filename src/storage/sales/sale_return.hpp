#pragma once
// A saved sale return: medicines that came back on a bill, with its money and its lines.
// Written by the return posting; read here by the bill views, the return print and the
// cancellation check.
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

inline constexpr std::string_view kSaleReturnsTable = "sale_returns";
inline constexpr std::string_view kSaleReturnLinesTable = "sale_return_lines";

// The money of a return: a DocTotals without `exact`, ending in the rounded total.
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
  std::uint32_t line = 0;  // position of the bill line
  RowId medicine_id;
  RowId batch_id;
  std::string name;
  std::string batch_no;
  std::int64_t units = 0;
  bool restock = true;  // the units go back on the shelf
  domain::LineCalc calc;
  bool operator==(const SaleReturnLine&) const = default;
};

struct SaleReturn {
  RowId id;
  std::string return_no;
  std::string return_date;
  std::int64_t created_at = 0;
  std::optional<std::string> by_name;
  RowId sale_id;
  std::string bill_no;
  std::string bill_date;
  bool credit_note = false;  // in a later month than the bill
  std::string reason;
  ReturnTotals totals;
  domain::Paise to_khata = 0;
  domain::Paise refunded = 0;
  std::optional<domain::PaymentMode> refund_mode;  // none when nothing was refunded
  std::vector<SaleReturnLine> lines;
  bool operator==(const SaleReturn&) const = default;
};

}  // namespace rv::storage
