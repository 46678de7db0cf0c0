#pragma once
// Making a purchase order and changing it while nothing has come in: the checks of the lines,
// the creation with its number, lines and audit entry, and the rewrite that replaces every
// line. The order screen makes a request id when it opens, so a double click or a retry makes
// one order and answers it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/purchases/po_detail.hpp"
#include "app/wire/line_inputs.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

inline constexpr std::size_t kMaxPoLines = 300;
inline constexpr std::int64_t kMaxPoLinePacks = 100'000;
inline constexpr std::size_t kMaxPoNoteChars = 300;

// PoLineInput (app/wire/line_inputs.hpp): medicine_id, qty in packs, rate per pack before GST
// (none counts as 0).
struct PoInput {
  storage::RowId request_id;
  storage::RowId supplier_id;
  std::vector<PoLineInput> lines;
  std::string note;
};

// The order being changed and the version the user saw.
struct PoKey {
  storage::RowId id;
  std::int64_t version = 0;
};

// save_po's arguments: no id for a new order.
struct SavePoArgs {
  std::optional<PoKey> id{};
  PoInput input;
};

using storage::NewPoLine;

struct CheckedPoLines {
  std::vector<NewPoLine> lines;
  domain::Paise est_total = 0;  // qty × rate summed; saturates instead of overflowing
};

// The caller holds the lock. Refusals (Validation unless said), the first one answering: "Add
// at least one item", "An order can have at most 300 items"; per line in order NotFound
// "medicine not found", "{name} is switched off", "{name}: enter how many packs" (outside
// 1..100000), "{name} is on the order twice", "Rate can't be negative".
AppResult<CheckedPoLines> check_po_lines(storage::Db& db, const std::vector<PoLineInput>& lines);

// One transaction (the caller holds the lock): the next "po:{fy}" number as
// "{prefix}PO/{fy}/{seq:06}" (the order's po_no is that, whatever it held), the order (open),
// its lines and the audit entry "purchases.po_create" {lines, po_no} against the supplier.
// Answers the new id; a failure leaves nothing behind, the number included.
AppResult<storage::RowId> create_purchase_order(storage::Db& db, const Actor& actor, std::string_view invoice_prefix,
                                                storage::NewPurchaseOrder order, const std::vector<NewPoLine>& lines);

// One transaction (the caller holds the lock): est_total and note with the version the user
// saw (Conflict otherwise), the live lines soft-deleted, the new lines from position 1, and the
// audit entry "purchases.po_update" {lines, po_no} against the supplier.
AppResult<void> rewrite_purchase_order(storage::Db& db, const Actor& actor, const PoKey& key,
                                       const storage::PurchaseOrder& order, domain::Paise est_total,
                                       std::string_view note, const std::vector<NewPoLine>& lines);

// The body of save_po (the guard, purchases_write, is the caller's). "Note is too long (max
// 300)" first; then under the lock a new order's request id already used answers that order
// whatever the input says; NotFound "supplier not found", "This supplier is switched off —
// switch them on first"; the line checks; for a change NotFound "purchase order not found",
// "Goods already came in on this order, or it is closed — make a new order instead", "An
// order's supplier can't be changed". Answers the saved order's detail.
AppResult<PoDetail> save_purchase_order(AppState& app, const Actor& actor, const SavePoArgs& in);

}  // namespace rv::app
