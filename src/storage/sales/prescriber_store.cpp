#include "storage/sales/prescriber_store.hpp"

#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/like_pattern.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {
namespace {

StorageResult<Prescriber> map_prescriber_row(const Stmt& stmt) {
  Prescriber p;
  RV_ASSIGN(p.id, column_row_id(stmt, 0));
  p.name = stmt.text(1);
  p.reg_no = stmt.text(2);
  p.clinic = stmt.text(3);
  p.phone = stmt.text(4);
  return p;
}

}  // namespace

StorageResult<RowId> insert_prescriber(Db& db, const InstallIdentity& identity,
                                       const PrescriberFields& fields) {
  const RowId id = new_row_id();
  RV_TRY(insert_row(db, kPrescribersTable, identity, id,
                    {{"name", fields.name},
                     {"reg_no", fields.reg_no},
                     {"clinic", fields.clinic},
                     {"phone", fields.phone}}));
  return id;
}

StorageResult<Prescriber> get_prescriber(Db& db, const RowId& id) {
  RV_ASSIGN(auto stmt, db.prepare("SELECT id, name, reg_no, clinic, phone FROM prescribers "
                                  "WHERE id = ?1 AND deleted_at IS NULL"));
  stmt.bind(1, id.text());
  RV_ASSIGN(std::optional<Prescriber> row, next_prescriber_row(stmt));
  if (!row) return std::unexpected(StorageError::not_found("prescriber"));
  return std::move(*row);
}

StorageResult<std::optional<RowId>> find_prescriber_by_name(Db& db, std::string_view name) {
  RV_ASSIGN(auto row, db.query_row("SELECT id FROM prescribers WHERE lower(name) = lower(?1) "
                                   "AND deleted_at IS NULL",
                                   name));
  if (!row) return std::optional<RowId>{};
  RV_ASSIGN(RowId id, column_row_id(*row, 0));
  return std::optional<RowId>{id};
}

StorageResult<std::vector<Prescriber>> find_prescribers(Db& db, std::string_view q) {
  RV_ASSIGN(auto stmt,
            db.prepare("SELECT p.id, p.name, p.reg_no, p.clinic, p.phone FROM prescribers p "
                       "WHERE p.deleted_at IS NULL AND p.active = 1 AND (?1 = '' "
                       "OR p.name LIKE '%' || ?1 || '%' ESCAPE '\\' "
                       "OR p.reg_no LIKE ?1 || '%' ESCAPE '\\') "
                       "ORDER BY (SELECT count(*) FROM sales s WHERE s.prescriber_id = p.id) DESC, "
                       "p.name COLLATE NOCASE LIMIT ?2"));
  stmt.bind_all(escape_like(domain::trim_unicode(q)), kPrescriberSearchRows);
  return collect_rows(stmt, map_prescriber_row);
}

StorageResult<std::optional<Prescriber>> next_prescriber_row(Stmt& stmt) {
  return next_row(stmt, map_prescriber_row);
}

}  // namespace rv::storage
