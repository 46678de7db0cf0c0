#pragma once
// Held bills: the counter saves the bill being typed after each change, parks it to serve
// someone else, and picks it up again; all users' held bills are listed. Holding and dropping
// are work in progress: no change-log row and no audit entry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "storage/sales/held_bills.hpp"

namespace rv::app {

inline constexpr std::size_t kMaxHeldPayload = 262'144;  // bytes
inline constexpr std::size_t kMaxHeldLabel = 80;          // characters, after cleaning
inline constexpr std::int64_t kMaxHeldBillsWithLines = 5;
// Photos of a request that nothing took up are kept this long (UTC ms).
inline constexpr std::int64_t kUnclaimedPhotoMs = 86'400'000;

struct DraftInput {
  storage::RowId request_id;
  std::string label;
  std::int64_t lines = 0;
  std::string payload;
};
struct SaveDraftArgs {
  DraftInput draft;
};
struct DropDraftArgs {
  storage::RowId request_id;
  bool discard = false;
};

// The body of save_draft (sales_write). Refuses, in this order (Validation): a payload over
// kMaxHeldPayload bytes ("This bill is too large to hold"); the label cleaned to at most 80
// characters ("Label is too long (max 80)"); then under one hold of the database lock: a bill
// already saved under the request, of any status ("This bill is already saved"); a bill with
// lines while five other held bills have lines ("5 bills are already on hold — finish or drop
// one first"; a bill without lines never counts and is never refused). Then the upsert in one
// transaction. Answers the held bill's id.
AppResult<storage::RowId> hold_bill_draft(AppState& app, const Actor& actor, const SaveDraftArgs& in);

// The body of drop_draft (sales_write): in one transaction, deletes the request's held bill
// (none is no error) and, with `discard`, the request's photos unless a bill was saved under
// it or a live prescription order will be billed under it.
AppResult<void> discard_bill_draft(AppState& app, const Actor& actor, const DropDraftArgs& in);

// The body of list_drafts (sales_write): first, in a transaction of its own, deletes the
// photos older than kUnclaimedPhotoMs that no bill, held bill or live order can reach; then
// every held bill, the most recently saved first. A failed clean-up lists nothing.
AppResult<std::vector<storage::BillDraft>> list_held_bills(AppState& app, const Actor& actor);

}  // namespace rv::app
