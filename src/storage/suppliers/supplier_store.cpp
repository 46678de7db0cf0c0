#include "storage/suppliers/supplier_store.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/like_pattern.hpp"
#include "storage/row_reads.hpp"

namespace rv::storage {
namespace {

constexpr std::int64_t kMaxPageRows = 500;

}  // namespace

AuditEntity supplier_entity(const RowId& id) {
  return {std::string(kSuppliersTable), id};
}

std::string_view supplier_columns() {
  static const std::string columns = fmt::format(
      "s.id, s.name, s.contact_person, s.phone, s.email, s.address, s.gstin, s.state_code, "
      "s.dl_no, s.credit_days, s.notes, s.active, s.version, {}, "
      "(SELECT max(p.received_date) FROM purchases p "
      "WHERE p.supplier_id = s.id AND p.status = 'posted') "
      "FROM suppliers s",
      kSupplierBalanceSql);
  return columns;
}

StorageResult<Supplier> map_supplier_row(const Stmt& stmt) {
  Supplier s;
  RV_ASSIGN(s.id, column_row_id(stmt, 0));
  s.name = stmt.text(1);
  s.contact_person = stmt.text(2);
  s.phone = stmt.text(3);
  s.email = stmt.text(4);
  s.address = stmt.text(5);
  s.gstin = stmt.text(6);
  s.state_code = stmt.text(7);
  s.dl_no = stmt.text(8);
  s.credit_days = stmt.int64(9);
  s.notes = stmt.text(10);
  s.active = stmt.int64(11) != 0;
  s.version = stmt.int64(12);
  s.balance = stmt.int64(13);
  s.last_purchase_at = stmt.opt_text(14);
  return s;
}

StorageResult<std::optional<Supplier>> next_supplier_row(Stmt& stmt) {
  return next_row(stmt, map_supplier_row);
}

StorageResult<Supplier> load_supplier(Db& db, const RowId& id) {
  static const std::string sql =
      fmt::format("SELECT {} WHERE s.id = ?1 AND s.deleted_at IS NULL", supplier_columns());
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, id.text());
  RV_ASSIGN(std::optional<Supplier> row, next_supplier_row(stmt));
  if (!row) return std::unexpected(StorageError::not_found("supplier"));
  return std::move(*row);
}

StorageResult<std::optional<RowId>> find_duplicate_supplier(Db& db, std::string_view name,
                                                            std::string_view gstin,
                                                            const std::optional<RowId>& own) {
  const std::string own_text = own ? own->text() : std::string();
  RV_ASSIGN(auto row,
            db.query_row("SELECT id FROM suppliers WHERE deleted_at IS NULL AND id <> ?3 AND "
                         "((?2 <> '' AND gstin = ?2) OR "
                         "((?2 = '' OR gstin = '') AND lower(trim(name)) = lower(trim(?1)))) "
                         "LIMIT 1",
                         name, gstin, own_text));
  if (!row) return std::optional<RowId>{};
  RV_ASSIGN(RowId id, column_row_id(*row, 0));
  return std::optional<RowId>{id};
}

Columns supplier_values(const SupplierFields& f) {
  return {{"name", f.name},       {"contact_person", f.contact_person},
          {"phone", f.phone},     {"email", f.email},
          {"address", f.address}, {"gstin", f.gstin},
          {"state_code", f.state_code}, {"dl_no", f.dl_no},
          {"credit_days", f.credit_days}, {"notes", f.notes}};
}

StorageResult<SupplierPage> query_supplier_page(Db& db, const SupplierQuery& query) {
  const std::string search = escape_like(domain::trim_unicode(query.q));
  std::string where =
      "s.deleted_at IS NULL AND (?1 = '' OR s.name LIKE '%' || ?1 || '%' ESCAPE '\\' "
      "OR s.gstin LIKE ?1 || '%' ESCAPE '\\' OR s.phone LIKE '%' || ?1 || '%' ESCAPE '\\')";
  if (!query.include_inactive) where += " AND s.active = 1";
  if (query.dues_only) where += fmt::format(" AND {} > 0", kSupplierBalanceSql);
  const std::string order = query.dues_only
                                ? fmt::format("{} DESC, s.name COLLATE NOCASE", kSupplierBalanceSql)
                                : "s.active DESC, s.name COLLATE NOCASE";
  SupplierPage page;
  RV_ASSIGN(page.total,
            db.query_int(fmt::format("SELECT count(*) FROM suppliers s WHERE {}", where), search));
  {
    RV_ASSIGN(auto dues_row,
              db.query_row("SELECT coalesce(sum(b), 0), count(*) FROM "
                           "(SELECT sum(amount) AS b FROM supplier_ledger GROUP BY supplier_id "
                           "HAVING sum(amount) > 0)"));
    if (!dues_row) return std::unexpected(Db::no_row_error());
    page.total_due = dues_row->int64(0);
    page.with_dues = dues_row->int64(1);
  }
  RV_ASSIGN(auto stmt, db.prepare(fmt::format("SELECT {} WHERE {} ORDER BY {} LIMIT ?2 OFFSET ?3",
                                              supplier_columns(), where, order)));
  stmt.bind_all(search, std::clamp<std::int64_t>(query.limit, 1, kMaxPageRows),
                std::max<std::int64_t>(query.offset, 0));
  RV_ASSIGN(page.rows, collect_rows(stmt, map_supplier_row));
  return page;
}

}  // namespace rv::storage
