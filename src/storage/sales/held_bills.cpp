#include "storage/sales/held_bills.hpp"

#include <algorithm>

#include "domain/try.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {
namespace {

StorageResult<BillDraft> map_draft_row(const Stmt& stmt) {
  BillDraft draft;
  RV_ASSIGN(draft.id, column_row_id(stmt, 0));
  RV_ASSIGN(draft.request_id, column_row_id(stmt, 1));
  draft.label = stmt.text(2);
  draft.lines = stmt.int64(3);
  draft.updated_at = stmt.int64(4);
  draft.by_name = stmt.opt_text(5);
  draft.payload = stmt.text(6);
  return draft;
}

}  // namespace

StorageResult<RowId> upsert_bill_draft(Db& db, const std::optional<RowId>& user, const DraftSave& save,
                                       std::int64_t now_ms) {
  const std::int64_t lines = std::max<std::int64_t>(save.lines, 0);
  RV_ASSIGN(auto found, db.query_row("SELECT id FROM bill_drafts WHERE request_id = ?1",
                                     save.request_id.text()));
  if (found) {
    RV_ASSIGN(RowId id, column_row_id(*found, 0));
    RV_TRY(db.execute("UPDATE bill_drafts SET label = ?1, lines = ?2, payload = ?3, updated_at = ?4 "
                      "WHERE id = ?5",
                      save.label, lines, save.payload, now_ms, id.text()));
    return id;
  }
  const RowId id = new_row_id();
  const std::optional<std::string> by = user ? std::optional(user->text()) : std::nullopt;
  RV_TRY(db.execute("INSERT INTO bill_drafts (id, request_id, created_at, updated_at, created_by, "
                    "label, lines, payload) VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6, ?7)",
                    id.text(), save.request_id.text(), now_ms, by, save.label, lines, save.payload));
  return id;
}

StorageResult<std::int64_t> count_other_held_bills(Db& db, const RowId& request_id) {
  return db.query_int("SELECT count(*) FROM bill_drafts WHERE request_id <> ?1 AND lines > 0",
                      request_id.text());
}

StorageResult<std::vector<BillDraft>> list_bill_drafts(Db& db) {
  RV_ASSIGN(auto stmt,
            db.prepare("SELECT d.id, d.request_id, d.label, d.lines, d.updated_at, u.display_name, "
                       "d.payload FROM bill_drafts d LEFT JOIN users u ON u.id = d.created_by "
                       "ORDER BY d.updated_at DESC"));
  return collect_rows(stmt, map_draft_row);
}

StorageResult<void> delete_bill_draft(Db& db, const RowId& request_id) {
  RV_TRY(execute_with_param(db, "DELETE FROM bill_drafts WHERE request_id = ?1", request_id.text()));
  return {};
}

}  // namespace rv::storage
