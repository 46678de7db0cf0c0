#pragma once
// The `bill_drafts` table: bills in progress at the counter, one per bill request, held so the
// counter can serve someone else or pick the bill up after a power cut. They are no business
// records: the table has only id, request_id, created_at, updated_at and created_by of the
// scale-ready columns, rows are deleted outright, and nothing here writes a change-log row.
// The payload is the front end's own bill text; the core stores it and measures it, nothing
// more.
//
// Every function runs on the caller's connection under the caller's database lock, the writes
// inside the caller's transaction; none locks, begins, commits or audits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// One held bill as listed.
struct BillDraft {
  RowId id;
  RowId request_id;
  std::string label;
  std::int64_t lines = 0;
  std::int64_t updated_at = 0;         // UTC ms of the last save
  std::optional<std::string> by_name;  // who first held it; none when that user row is gone
  std::string payload;
};

// What a save writes.
struct DraftSave {
  RowId request_id;
  std::string label;  // cleaned
  std::int64_t lines = 0;
  std::string payload;
};

// The request's held bill gets the new label, lines (a negative count as 0) and payload, and
// updated_at = now_ms, keeping its id, created_at and created_by; without one, a new row (a new
// UUIDv7) is held by `user` at now_ms. Answers the held bill's id.
StorageResult<RowId> upsert_bill_draft(Db& db, const std::optional<RowId>& user, const DraftSave& save,
                                       std::int64_t now_ms);

// The held bills with at least one line under any request id but this one.
StorageResult<std::int64_t> count_other_held_bills(Db& db, const RowId& request_id);

// Every held bill, of every user, the most recently saved first.
StorageResult<std::vector<BillDraft>> list_bill_drafts(Db& db);

// Deletes the request's held bill; none is no error.
StorageResult<void> delete_bill_draft(Db& db, const RowId& request_id);

}  // namespace rv::storage
