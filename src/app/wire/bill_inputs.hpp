#pragma once
// A sale return as it arrives (quote_return, post_return) under the argument key "input"; the
// bill's own input is in app/sales/bill_input.hpp. Texts are taken as they come; trimming,
// limits and business checks belong to the quote.
#include <optional>
#include <string>
#include <vector>

#include "app/sales/bill_input.hpp"
#include "app/wire/line_inputs.hpp"
#include "app/wire/reader.hpp"
#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"

namespace rv::app {

struct ReturnInput {
  storage::RowId request_id;                        // required
  storage::RowId sale_id;                           // required
  std::vector<ReturnLineInput> lines;               // required
  std::string reason;                               // required
  std::optional<domain::PaymentMode> refund_mode;   // default none: to the khata
  std::optional<domain::Paise> expected_total;      // default none
  bool operator==(const ReturnInput&) const = default;
};

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<ReturnInput>& WireRecord<ReturnInput>::layout();
}  // namespace rv::app::wire
