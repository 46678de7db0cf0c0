/*
 * Reads and writes supplier rows, with the balance computed from the ledger when a row is read.
 * The kSupplier layout yields both the select list and the row mapper, which load_supplier and
 * query_supplier_page share, so columns and fields stay in step. Both writers take their values
 * from supplier_values. The list read runs three statements: the number matching, the shop's dues,
 * and then the page itself.
 */
#include "storage/suppliers/supplier_store.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/like_pattern.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"

namespace rv::storage {

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace supplier_rows {
using namespace row;

// Over suppliers s.
constexpr auto kSupplier = row_layout(
    col<Id>("s.id", &Supplier::id),
    col<Text>("s.name", &Supplier::name),
    col<Text>("s.contact_person", &Supplier::contact_person),
    col<Text>("s.phone", &Supplier::phone),
    col<Text>("s.email", &Supplier::email),
    col<Text>("s.address", &Supplier::address),
    col<Text>("s.gstin", &Supplier::gstin),
    col<Text>("s.state_code", &Supplier::state_code),
    col<Text>("s.dl_no", &Supplier::dl_no),
    col<I64>("s.credit_days", &Supplier::credit_days),
    col<Text>("s.notes", &Supplier::notes),
    col<Bool>("s.active", &Supplier::active),
    col<I64>("s.version", &Supplier::version),
    col<I64>(kSupplierBalanceSql, &Supplier::balance),
    col<OptText>("(SELECT max(p.received_date) FROM purchases p "
                 "WHERE p.supplier_id = s.id AND p.status = 'posted')",
                 &Supplier::last_purchase_at));

// Over each supplier's ledger sum that is owed (b).
constexpr auto kDues = row_layout(
    col<I64>("coalesce(sum(b), 0)", &SupplierPage::total_due),
    col<I64>("count(*)", &SupplierPage::with_dues));

}  // namespace supplier_rows

namespace {

constexpr std::int64_t kMaxPageRows = 500;

}  // namespace

AuditEntity supplier_entity(const RowId& id) {
  return {std::string(kSuppliersTable), id};
}

// Built on the first call; the view points into the function's static string, so it stays valid
// after the return. The FROM is part of it because the columns name the alias s.
std::string_view supplier_columns() {
  static const std::string columns =
      fmt::format("{} FROM suppliers s", row::select_list(supplier_rows::kSupplier));
  return columns;
}

StorageResult<Supplier> map_supplier_row(const Stmt& stmt) {
  return row::read_row(supplier_rows::kSupplier, stmt);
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
  // Without an own id the text is empty, so id <> ?3 excludes no row that has an id.
  const std::string own_text = own ? own->text() : std::string();
  // Two different non-empty GSTINs do not clash even under the same name; the name decides once
  // either side lacks a GSTIN. Without an ORDER BY, which of several clashing rows comes back is
  // not fixed.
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

namespace {

// Shared by insert and update so that both write the same fields. active is left out: the insert
// does not set it and update_supplier appends it.
Columns supplier_values(const SupplierFields& f) {
  return {{"name", f.name},       {"contact_person", f.contact_person},
          {"phone", f.phone},     {"email", f.email},
          {"address", f.address}, {"gstin", f.gstin},
          {"state_code", f.state_code}, {"dl_no", f.dl_no},
          {"credit_days", f.credit_days}, {"notes", f.notes}};
}

}  // namespace

StorageResult<void> insert_supplier(Db& db, const InstallIdentity& identity, const RowId& id,
                                    const SupplierFields& fields) {
  return insert_row(db, kSuppliersTable, identity, id, supplier_values(fields));
}

StorageResult<void> update_supplier(Db& db, const InstallIdentity& identity, const RowId& id, std::int64_t version,
                                    const SupplierFields& fields, bool active) {
  Columns columns = supplier_values(fields);
  columns.push_back({"active", active});
  return update_row(db, kSuppliersTable, identity, id, version, columns);
}

StorageResult<SupplierPage> query_supplier_page(Db& db, const SupplierQuery& query) {
  // The escaping belongs with the ESCAPE clauses below: together they let a typed % or _ match
  // itself instead of acting as a wildcard.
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
    // Sums the ledger per supplier and keeps the positive balances: with 500, 300, 0 and -200 the
    // total due is 800 and the count 2. The page's filters play no part.
    static const std::string dues_sql = fmt::format(
        "SELECT {} FROM (SELECT sum(amount) AS b FROM supplier_ledger GROUP BY supplier_id "
        "HAVING sum(amount) > 0)",
        row::select_list(supplier_rows::kDues));
    RV_ASSIGN(auto dues_row, db.query_row(dues_sql));
    // An aggregate without GROUP BY yields one row even over nothing, so a missing row is an
    // error, not zero dues.
    if (!dues_row) return std::unexpected(Db::no_row_error());
    // read_row answers a whole SupplierPage with just the two dues fields filled; copying those
    // two keeps the total already set in page.
    RV_ASSIGN(const SupplierPage dues, row::read_row(supplier_rows::kDues, *dues_row));
    page.total_due = dues.total_due;
    page.with_dues = dues.with_dues;
  }
  RV_ASSIGN(auto stmt, db.prepare(fmt::format("SELECT {} WHERE {} ORDER BY {} LIMIT ?2 OFFSET ?3",
                                              supplier_columns(), where, order)));
  // SQLite takes a negative LIMIT as no limit, so the lower bound matters too: -1 and 0 become 1,
  // and 900 becomes 500.
  stmt.bind_all(search, std::clamp<std::int64_t>(query.limit, 1, kMaxPageRows),
                std::max<std::int64_t>(query.offset, 0));
  RV_ASSIGN(page.rows, collect_rows(stmt, map_supplier_row));
  return page;
}

}  // namespace rv::storage
