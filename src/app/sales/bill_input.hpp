#pragma once
// A bill as the counter sends it to quote_bill and post_bill under the argument key "input".
// Texts are taken as they come; trimming, limits and business checks belong to the quote.
#include <optional>
#include <string>
#include <vector>

#include "app/wire/line_inputs.hpp"
#include "app/wire/reader.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/sales/sale.hpp"

namespace rv::app {

// The party of a bill (storage/sales/sale.hpp). When a party is sent, its ten texts are
// required (empty allowed); only the two ids may be absent or null. The same twelve keys in
// the same order are written back for a bill's party.
using storage::BillParty;

struct BillInput {
  storage::RowId request_id;                   // required
  BillParty party;                             // default: the empty party (null refused)
  std::vector<BillLineInput> lines;            // required
  std::vector<SalePayment> payments;           // default []
  std::string schedule_reason;                 // default ""
  std::optional<domain::Paise> expected_total; // default none
  bool operator==(const BillInput&) const = default;
};

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<BillParty>& WireRecord<BillParty>::layout();
template <> const RecordSpec<BillInput>& WireRecord<BillInput>::layout();
}  // namespace rv::app::wire
