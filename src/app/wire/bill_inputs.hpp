#pragma once
// The counter's money documents as they arrive: a bill (quote_bill, post_bill) and a sale
// return (quote_return, post_return), each under the argument key "input". Texts are taken as
// they come; trimming, limits and business checks belong to the quote.
#include <optional>
#include <string>
#include <vector>

#include "app/wire/line_inputs.hpp"
#include "app/wire/reader.hpp"
#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"

namespace rv::app {

// Customer, patient, prescriber and prescription note. When a party is sent, its ten texts
// are required (empty allowed); only the two ids may be absent or null. The same twelve keys
// in the same order are written back for a bill's party.
struct BillParty {
  std::optional<storage::RowId> customer_id;  // none: walk-in
  std::string customer_name;
  std::string customer_phone;
  std::string customer_address;
  std::string customer_gstin;
  std::string customer_state;
  std::string patient_name;
  std::string patient_address;
  std::optional<storage::RowId> prescriber_id;
  std::string prescriber_name;
  std::string prescriber_reg;
  std::string rx_note;
  bool operator==(const BillParty&) const = default;
};

struct BillInput {
  storage::RowId request_id;                   // required
  BillParty party;                             // default: the empty party (null refused)
  std::vector<BillLineInput> lines;            // required
  std::vector<SalePayment> payments;           // default []
  std::string schedule_reason;                 // default ""
  std::optional<domain::Paise> expected_total; // default none
  bool operator==(const BillInput&) const = default;
};

struct ReturnInput {
  storage::RowId request_id;                        // required
  storage::RowId sale_id;                           // required
  std::vector<ReturnLineInput> lines;               // required
  std::string reason;                               // required
  std::optional<domain::PaymentMode> refund_mode;   // default none: to the khata
  std::optional<domain::Paise> expected_total;      // default none
  bool operator==(const ReturnInput&) const = default;
};

// Readers of the value under "input" (or "party"); pass them to the frame's Args::get.
wire::ReadResult<BillInput> deserialize_bill_input(const nlohmann::json& value);
wire::ReadResult<ReturnInput> deserialize_return_input(const nlohmann::json& value);
wire::ReadResult<BillParty> deserialize_bill_party(const nlohmann::json& value);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<BillParty>& WireRecord<BillParty>::layout();
template <> const RecordSpec<BillInput>& WireRecord<BillInput>::layout();
template <> const RecordSpec<ReturnInput>& WireRecord<ReturnInput>::layout();
}  // namespace rv::app::wire
