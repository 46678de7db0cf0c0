/*
 * Adds prescribers and reads them back by id, by name or by the counter's search. The reads that
 * answer a whole prescriber share one layout for the select list and the row reader, so a column
 * added there reaches them together; the look-up by name answers only an id.
 */
#include "storage/sales/prescriber_store.hpp"

#include <string>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/like_pattern.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace prescriber_rows {
using namespace row;

// Over prescribers p.
constexpr auto kPrescriber = row_layout(
    col<Id>("p.id", &Prescriber::id),
    col<Text>("p.name", &Prescriber::name),
    col<Text>("p.reg_no", &Prescriber::reg_no),
    col<Text>("p.clinic", &Prescriber::clinic),
    col<Text>("p.phone", &Prescriber::phone));

}  // namespace prescriber_rows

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
  static const std::string sql =
      fmt::format("SELECT {} FROM prescribers p WHERE p.id = ?1 AND p.deleted_at IS NULL",
                  row::select_list(prescriber_rows::kPrescriber));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, id.text());
  // A failed read returns from here with its own error; only a read that succeeds without a row
  // becomes NotFound below.
  RV_ASSIGN(std::optional<Prescriber> row, next_prescriber_row(stmt));
  if (!row) return std::unexpected(StorageError::not_found("prescriber"));
  return std::move(*row);
}

// "dr rao" finds "Dr Rao", but the name is not trimmed here, so a stray space prevents the match.
// No match is a success with an empty optional.
StorageResult<std::optional<RowId>> find_prescriber_by_name(Db& db, std::string_view name) {
  RV_ASSIGN(auto row, db.query_row("SELECT id FROM prescribers WHERE lower(name) = lower(?1) "
                                   "AND deleted_at IS NULL",
                                   name));
  if (!row) return std::optional<RowId>{};
  RV_ASSIGN(RowId id, column_row_id(*row, 0));
  return std::optional<RowId>{id};
}

// A search for "rao" finds "Dr Rao" since the name may match anywhere, while "12" finds
// registration "123" but not "412". The ranking counts each sales row naming the prescriber,
// whatever its status, and the name settles ties.
StorageResult<std::vector<Prescriber>> find_prescribers(Db& db, std::string_view q) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM prescribers p "
      "WHERE p.deleted_at IS NULL AND p.active = 1 AND (?1 = '' "
      "OR p.name LIKE '%' || ?1 || '%' ESCAPE '\\' "
      "OR p.reg_no LIKE ?1 || '%' ESCAPE '\\') "
      "ORDER BY (SELECT count(*) FROM sales s WHERE s.prescriber_id = p.id) DESC, "
      "p.name COLLATE NOCASE LIMIT ?2",
      row::select_list(prescriber_rows::kPrescriber));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  // Trimming comes first, so a search of blanks becomes '' and matches everyone. The escaping has
  // to use the backslash named in both ESCAPE clauses, or a typed % or _ would act as a wildcard.
  stmt.bind_all(escape_like(domain::trim_unicode(q)), kPrescriberSearchRows);
  return collect_rows(stmt, row::row_reader(prescriber_rows::kPrescriber));
}

// Takes one row per call, so a caller wanting several keeps calling until the optional is empty.
StorageResult<std::optional<Prescriber>> next_prescriber_row(Stmt& stmt) {
  return next_row(stmt, row::row_reader(prescriber_rows::kPrescriber));
}

}  // namespace rv::storage
