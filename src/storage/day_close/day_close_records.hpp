#pragma once
// The counter figures of one business date and the stored cash-up of that date. Dates are
// business dates ("%Y-%m-%d", India time), compared as text.
#include <cstdint>
#include <string>
#include <string_view>

#include "domain/money.hpp"
#include "storage/identity.hpp"

namespace rv::storage {

inline constexpr std::string_view kDayClosesTable = "day_closes";

// What the counter took and paid out on one date; money in paise.
struct DayTotals {
  std::int64_t bills = 0;  // posted bills; cancelled ones count nowhere
  domain::Paise total = 0;
  domain::Paise cash = 0;
  domain::Paise upi = 0;
  domain::Paise card = 0;
  domain::Paise credit = 0;  // put on customers' khata
  std::int64_t returns = 0;  // returns of the date, whatever their bill's date
  domain::Paise refunded = 0;
  domain::Paise refunded_cash = 0;
  domain::Paise returned_to_khata = 0;
  domain::Paise collected = 0;  // khata payments received
  domain::Paise collected_cash = 0;
  domain::Paise paid_out_cash = 0;  // cash paid to suppliers
  domain::Paise cash_net = 0;       // cash + collected_cash - refunded_cash - paid_out_cash
  bool operator==(const DayTotals&) const = default;
};

// One day_closes row as read back; closed_by is the closer's display name ('' when gone).
struct DayClose {
  RowId id;
  std::int64_t version = 1;
  std::string close_date;
  domain::Paise opening_cash = 0;
  std::int64_t bills = 0;
  domain::Paise sales_total = 0;
  domain::Paise cash = 0;
  domain::Paise upi = 0;
  domain::Paise card = 0;
  domain::Paise credit_given = 0;
  domain::Paise collected = 0;
  domain::Paise collected_cash = 0;
  domain::Paise refunded = 0;
  domain::Paise refunded_cash = 0;
  domain::Paise paid_out_cash = 0;
  domain::Paise expected_cash = 0;
  domain::Paise counted_cash = 0;
  domain::Paise variance = 0;  // counted - expected: + over, - short
  domain::Paise kept_cash = 0;
  std::string note;
  std::string closed_by;
  std::int64_t closed_at = 0;
  bool reclosed = false;
  bool operator==(const DayClose&) const = default;
};

}  // namespace rv::storage
