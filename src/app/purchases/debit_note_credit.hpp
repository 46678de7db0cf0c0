#pragma once
// The supplier's credit note for a debit note: marked when it comes in, with its number, or the
// mark taken back. Paperwork only: the note took its total off what is owed when it was posted,
// so no money, stock or ledger row moves here. Notes without the mark are the ones the expiry
// board shows as awaiting credit.
#include <cstdint>
#include <string>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "storage/identity.hpp"

namespace rv::app {

struct ReturnCreditArgs {
  storage::RowId id;
  std::int64_t version = 0;  // the row version the user saw
  bool credited = false;     // false takes the mark back
  std::string credit_ref;    // the supplier's credit note number; may be blank
};

// The body of mark_return_credit (the guard, purchases_write, is the caller's): "Credit note
// number is too long (max 40)", NotFound "debit note not found", Conflict when the version is
// not the row's; then credit_at (now, or cleared) and credit_ref with one audit entry
// ("purchases.return_credit" or "purchases.return_credit_undo").
AppResult<void> set_return_credit(AppState& app, const Actor& actor, const ReturnCreditArgs& in);

}  // namespace rv::app
