/*
 * Saves, counts, lists and deletes held bills, finding them by request id rather than by row id. A
 * save first looks for the request's row, then updates it or inserts one, so repeated saves of one
 * bill stay in a single row. The listing takes its select list and its row reader from the same
 * layout, which keeps columns and fields in step.
 */
#include "storage/sales/held_bills.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace draft_rows {
using namespace row;

// Over bill_drafts d and the user who first held it (u).
constexpr auto kDraft = row_layout(
    col<Id>("d.id", &BillDraft::id),
    col<Id>("d.request_id", &BillDraft::request_id),
    col<Text>("d.label", &BillDraft::label),
    col<I64>("d.lines", &BillDraft::lines),
    col<I64>("d.updated_at", &BillDraft::updated_at),
    col<OptText>("u.display_name", &BillDraft::by_name),
    col<Text>("d.payload", &BillDraft::payload));

}  // namespace draft_rows

// The look-up and the write are separate statements; the caller's lock and transaction keep
// another save from slipping in between.
StorageResult<RowId> upsert_bill_draft(Db& db, const std::optional<RowId>& user, const DraftSave& save,
                                       std::int64_t now_ms) {
  // A count of -3 is stored as 0, which also keeps the draft out of count_other_held_bills.
  const std::int64_t lines = std::max<std::int64_t>(save.lines, 0);
  RV_ASSIGN(auto found, db.query_row("SELECT id FROM bill_drafts WHERE request_id = ?1",
                                     save.request_id.text()));
  if (found) {
    RV_ASSIGN(RowId id, column_row_id(*found, 0));
    // `user` is not used on this path: whoever saves later, the listing still names the first
    // holder.
    RV_TRY(db.execute("UPDATE bill_drafts SET label = ?1, lines = ?2, payload = ?3, updated_at = ?4 "
                      "WHERE id = ?5",
                      save.label, lines, save.payload, now_ms, id.text()));
    return id;
  }
  const RowId id = new_row_id();
  // Without a user created_by is NULL, and the bill is listed with no name.
  const std::optional<std::string> by = user ? std::optional(user->text()) : std::nullopt;
  // ?3 fills both created_at and updated_at, so seven values serve eight columns.
  RV_TRY(db.execute("INSERT INTO bill_drafts (id, request_id, created_at, updated_at, created_by, "
                    "label, lines, payload) VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6, ?7)",
                    id.text(), save.request_id.text(), now_ms, by, save.label, lines, save.payload));
  return id;
}

StorageResult<std::int64_t> count_other_held_bills(Db& db, const RowId& request_id) {
  // Drafts without lines are left out here, though list_bill_drafts returns them.
  return db.query_int("SELECT count(*) FROM bill_drafts WHERE request_id <> ?1 AND lines > 0",
                      request_id.text());
}

StorageResult<std::vector<BillDraft>> list_bill_drafts(Db& db) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM bill_drafts d LEFT JOIN users u ON u.id = d.created_by ORDER BY d.updated_at DESC",
      row::select_list(draft_rows::kDraft));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  return collect_rows(stmt, row::row_reader(draft_rows::kDraft));
}

StorageResult<void> delete_bill_draft(Db& db, const RowId& request_id) {
  // The number of rows deleted is dropped, so a request without a draft succeeds too.
  RV_TRY(execute_with_param(db, "DELETE FROM bill_drafts WHERE request_id = ?1", request_id.text()));
  return {};
}

}  // namespace rv::storage
