/*
 * Inserts, updates and soft-deletes rows by table name, and follows each successful write with a
 * change_log entry holding the written columns as JSON. Inserts share one SQL builder and one
 * binder, whose parameter numbers must agree. The row and its log entry are separate statements
 * and no transaction is begun here, so they stand or fall together only inside one the caller
 * holds. Table and column names become part of the SQL text, so they must be identifiers fixed in
 * the code; values are bound.
 */
#include "storage/rows.hpp"

#include <cmath>
#include <map>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "domain/dates.hpp"
#include "domain/try.hpp"

namespace rv::storage {
namespace {

// The scale-ready columns that insert_row fills before the caller's columns.
constexpr std::string_view kInsertPrefix =
    "id, org_id, branch_id, device_id, created_at, created_by, updated_at, version";
// Must equal the number of names in the prefix above, since the caller's first value is bound at
// the next parameter, ?9.
constexpr int kScaleReadyCount = 8;

std::string placeholders(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) out += ", ";
    out += fmt::format("?{}", i);
  }
  return out;
}

// With two columns the statement has ten placeholders: ?1 to ?8 for the prefix and ?9 and ?10 for
// the caller's values, in the order of `columns`.
std::string insert_sql(std::string_view table, const Columns& columns) {
  std::string names(kInsertPrefix);
  for (const auto& column : columns) {
    names += ", ";
    names += column.name;
  }
  const int count = kScaleReadyCount + static_cast<int>(columns.size());
  return fmt::format("INSERT INTO {} ({}) VALUES ({})", table, names, placeholders(count));
}

// Binds the scale-ready columns, then the caller's values, then the unlogged ones, and runs.
StorageResult<void> run_insert(Stmt& stmt, const InstallIdentity& identity, const RowId& id, std::int64_t now,
                               std::int64_t version, const Columns& columns, std::span<const SqlValue> unlogged) {
  stmt.bind(1, id.text())
      .bind(2, identity.org_id)
      .bind(3, identity.branch_id)
      .bind(4, identity.device_id)
      .bind(5, now);
  // The NULL is bound explicitly because a reused SQLite statement keeps its bindings through a
  // reset, and the previous row's user would carry over.
  if (identity.created_by) {
    stmt.bind(6, identity.created_by->text());
  } else {
    stmt.bind_null(6);
  }
  stmt.bind(7, now).bind(8, version);
  int index = kScaleReadyCount;
  for (const auto& column : columns) bind_value(stmt, ++index, column.value);
  for (const SqlValue& value : unlogged) bind_value(stmt, ++index, value);
  RV_TRY(stmt.run());
  return {};
}

}  // namespace

// Picks the bind call by the type the value holds; `index` counts from 1, as SQLite's parameters
// do.
void bind_value(Stmt& stmt, int index, const SqlValue& value) {
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::nullptr_t>) {
          stmt.bind_null(index);
        } else if constexpr (std::is_same_v<V, double>) {
          sqlite3_bind_double(stmt.raw(), index, v);
        } else if constexpr (std::is_same_v<V, SqlValue::Bytes>) {
          stmt.bind(index, Blob(v));
        } else {
          stmt.bind(index, v);
        }
      },
      value.get());
}

std::string_view change_op_text(ChangeOp op) {
  switch (op) {
    case ChangeOp::Insert: return "insert";
    case ChangeOp::Update: return "update";
    case ChangeOp::Delete: return "delete";
  }
  return "insert";
}

// Builds a JSON object keyed by column name; no columns give an empty object.
StorageResult<std::string> change_payload(const Columns& columns) {
  nlohmann::json payload = nlohmann::json::object();
  for (const auto& column : columns) {
    nlohmann::json value = std::visit(
        [](const auto& v) -> nlohmann::json {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::nullptr_t>) {
            return nullptr;
          } else if constexpr (std::is_same_v<V, double>) {
            // JSON has no NaN or infinity, so the log holds null for them.
            if (!std::isfinite(v)) return nullptr;
            return v;
          } else if constexpr (std::is_same_v<V, SqlValue::Bytes>) {
            return "<blob>";  // the bytes never enter the log
          } else {
            return v;
          }
        },
        column.value.get());
    payload[column.name] = std::move(value);  // a repeated name: the later value wins
  }
  // dump throws on text that is not valid UTF-8. That becomes an ordinary storage error, which
  // reaches the caller after the row itself has been written, so the caller has to roll back.
  try {
    return payload.dump();
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(StorageError(JsonError{e.what()}));
  }
}

StorageResult<void> insert_row(Db& db, std::string_view table, const InstallIdentity& identity,
                               const RowId& id, const Columns& columns) {
  return insert_row_at(db, table, identity, id, domain::now_ms(), columns);
}

// `now` fills both created_at and updated_at, and the version starts at 1. The log entry takes its
// own reading of the clock.
StorageResult<void> insert_row_at(Db& db, std::string_view table, const InstallIdentity& identity,
                                  const RowId& id, std::int64_t now, const Columns& columns) {
  RV_ASSIGN(auto stmt, db.prepare(insert_sql(table, columns)));
  RV_TRY(run_insert(stmt, identity, id, now, 1, columns, {}));
  return append_change_log(db, identity, table, id, ChangeOp::Insert, columns);
}

// Only the names and count of `columns` matter here, not their values. The count must cover what
// each later insert binds: a statement prepared with five columns takes, say, three logged values
// and two unlogged ones. The inserter keeps using `db`, which must outlive it.
StorageResult<RowInserter> RowInserter::prepare(Db& db, std::string_view table, const Columns& columns) {
  RV_ASSIGN(Stmt stmt, db.prepare_uncached(insert_sql(table, columns)));
  return RowInserter(db, table, std::move(stmt));
}

// Values are bound by position, so `columns` followed by `unlogged` must keep the order given to
// prepare. The unlogged values reach the row but not its log entry, and the entry carries the same
// `now` as the row.
StorageResult<void> RowInserter::insert(const InstallIdentity& identity, const RowId& id, std::int64_t now,
                                        std::int64_t version, const Columns& columns,
                                        std::span<const SqlValue> unlogged) {
  // SQLite refuses new bindings on a statement that has been stepped and not reset.
  stmt_.reset();
  RV_TRY(run_insert(stmt_, identity, id, now, version, columns, unlogged));
  return append_change_log_at(*db_, identity, now, table_, id, ChangeOp::Insert, columns);
}

// Parameters run in the order values, time, id, expected version: with two columns, ?1 and ?2 are
// the values, ?3 is updated_at, ?4 the id and ?5 the version. Without an expected version the
// update applies whatever version the row has.
StorageResult<void> update_row(Db& db, std::string_view table, const InstallIdentity& identity,
                               const RowId& id, std::optional<std::int64_t> expected_version,
                               const Columns& columns) {
  const int k = static_cast<int>(columns.size());
  std::string sets;
  for (int i = 0; i < k; ++i) {
    sets += fmt::format("{} = ?{}, ", columns[static_cast<std::size_t>(i)].name, i + 1);
  }
  // Coming last without a trailing comma, this closes the list and keeps the SQL valid even when
  // `columns` is empty.
  sets += fmt::format("updated_at = ?{}, version = version + 1", k + 1);
  std::string sql = fmt::format("UPDATE {} SET {} WHERE id = ?{} AND deleted_at IS NULL", table,
                                sets, k + 2);
  if (expected_version) sql += fmt::format(" AND version = ?{}", k + 3);

  const std::string id_text = id.text();
  // Declared outside the block so that the count outlives the statement, which is let go before
  // the next queries run.
  int changed = 0;
  {
    RV_ASSIGN(auto stmt, db.prepare(sql));
    int index = 0;
    for (const auto& column : columns) bind_value(stmt, ++index, column.value);
    stmt.bind(k + 1, domain::now_ms()).bind(k + 2, id_text);
    if (expected_version) stmt.bind(k + 3, *expected_version);
    RV_ASSIGN(changed, stmt.run());
  }
  if (changed > 0) return append_change_log(db, identity, table, id, ChangeOp::Update, columns);

  // No row changed, which alone does not tell a stale version from a missing or deleted row. A row
  // still live under this id means the version did not match.
  auto live = db.query_row(fmt::format("SELECT 1 FROM {} WHERE id = ?1 AND deleted_at IS NULL",
                                       table),
                           id_text);
  if (live && *live) return std::unexpected(StorageError::conflict());
  return std::unexpected(StorageError::not_found(std::string(table)));
}

// The row stays in the table with deleted_at set. Deleting it a second time matches nothing and
// reports not found, so no second log entry is written.
StorageResult<void> soft_delete(Db& db, std::string_view table, const InstallIdentity& identity,
                                const RowId& id) {
  const std::int64_t now = domain::now_ms();
  RV_ASSIGN(int changed,
            db.execute(fmt::format("UPDATE {} SET deleted_at = ?1, updated_at = ?1, "
                                   "version = version + 1 WHERE id = ?2 AND deleted_at IS NULL",
                                   table),
                       now, id.text()));
  if (changed == 0) return std::unexpected(StorageError::not_found(std::string(table)));
  return append_change_log(db, identity, table, id, ChangeOp::Delete, {});
}

StorageResult<void> append_change_log(Db& db, const InstallIdentity& identity,
                                      std::string_view table, const RowId& id, ChangeOp op,
                                      const Columns& columns) {
  return append_change_log_at(db, identity, domain::now_ms(), table, id, op, columns);
}

// The payload is built first, so a value that cannot be serialized leaves no log entry.
StorageResult<void> append_change_log_at(Db& db, const InstallIdentity& identity, std::int64_t at,
                                         std::string_view table, const RowId& id, ChangeOp op,
                                         const Columns& columns) {
  RV_ASSIGN(std::string payload, change_payload(columns));
  RV_TRY(db.execute(
      "INSERT INTO change_log(at, device_id, entity, entity_id, op, payload) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      at, identity.device_id, table, id.text(), change_op_text(op), payload));
  return {};
}

StorageResult<int> execute_with_param(Db& db, std::string_view sql, std::string_view value) {
  return db.execute(sql, value);
}

StorageResult<std::vector<std::string>> collect_texts(Stmt& stmt) {
  return collect_rows(stmt, [](const Stmt& s) -> StorageResult<std::string> { return s.text(0); });
}

// Reads only the first row; a statement that yields none counts as 0, while a failed step is still
// returned as an error.
StorageResult<std::int64_t> first_int_or_zero(Stmt& stmt) {
  RV_ASSIGN(const bool found, stmt.step());
  return found ? stmt.int64(0) : 0;
}

}  // namespace rv::storage
