#pragma once
// Every write of a business row goes through these helpers. They own the scale-ready
// columns (id, org_id, branch_id, device_id, created_at, created_by, updated_at, version,
// deleted_at), check the version of edits, turn deletes into soft deletes and add one
// change_log row per changed row. They run inside the caller's transaction and never begin,
// commit or roll back; after a failure the caller rolls back and nothing stays half-written.
// Table and column names are constants of the calling code, never user input.
#include <array>
#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// What a helper writes into one column.
class SqlValue {
 public:
  using Bytes = std::vector<std::uint8_t>;
  using Variant = std::variant<std::nullptr_t, std::int64_t, double, std::string, Bytes>;

  SqlValue() : value_(nullptr) {}
  SqlValue(std::nullptr_t) : value_(nullptr) {}                       // NOLINT
  SqlValue(std::nullopt_t) : value_(nullptr) {}                       // NOLINT
  SqlValue(bool b) : value_(std::int64_t{b ? 1 : 0}) {}               // NOLINT
  template <std::integral I>
    requires(!std::is_same_v<I, bool> && !std::is_same_v<I, char>)
  SqlValue(I i) : value_(static_cast<std::int64_t>(i)) {}             // NOLINT
  SqlValue(double d) : value_(d) {}                                   // NOLINT
  SqlValue(std::string s) : value_(std::move(s)) {}                   // NOLINT
  SqlValue(std::string_view s) : value_(std::string(s)) {}            // NOLINT
  SqlValue(const char* s) : value_(std::string(s)) {}                 // NOLINT
  SqlValue(Bytes b) : value_(std::move(b)) {}                         // NOLINT
  SqlValue(const RowId& id) : value_(id.text()) {}                    // NOLINT
  template <class T>
  SqlValue(const std::optional<T>& v) : SqlValue(v ? SqlValue(*v) : SqlValue()) {}  // NOLINT

  const Variant& get() const { return value_; }
  bool is_null() const { return std::holds_alternative<std::nullptr_t>(value_); }

 private:
  Variant value_;
};

// Binds the value to "?index".
void bind_value(Stmt& stmt, int index, const SqlValue& value);

struct Column {
  std::string name;  // a column of the table, fixed in the calling code
  SqlValue value;
};
using Columns = std::vector<Column>;

enum class ChangeOp { Insert, Update, Delete };
// "insert", "update", "delete".
std::string_view change_op_text(ChangeOp op);

// The change-log payload: one key per column in ascending byte order (a repeated name: the
// later value wins), blobs as "<blob>", NaN/infinite reals as null, compact JSON.
StorageResult<std::string> change_payload(const Columns& columns);

// Inserts one row: the scale-ready columns from the identity and the clock (version 1,
// created_at = updated_at), then the caller's columns in order; then its change-log row.
StorageResult<void> insert_row(Db& db, std::string_view table, const InstallIdentity& identity,
                               const RowId& id, const Columns& columns);
// The same at a time the caller took, for rows that carry it in a column of their own too.
StorageResult<void> insert_row_at(Db& db, std::string_view table, const InstallIdentity& identity,
                                  const RowId& id, std::int64_t now, const Columns& columns);

// Updates the listed columns of one live row, moves updated_at and adds 1 to version.
// With an expected version the row must still carry it: Conflict when the live row has
// another version, NotFound(table) when there is no live row with that id.
StorageResult<void> update_row(Db& db, std::string_view table, const InstallIdentity& identity,
                               const RowId& id, std::optional<std::int64_t> expected_version,
                               const Columns& columns);

// Soft delete of one live row (deleted_at = updated_at = now, version + 1); payload "{}".
// NotFound(table) when there is no live row with that id.
StorageResult<void> soft_delete(Db& db, std::string_view table, const InstallIdentity& identity,
                                const RowId& id);

// Inserts of many rows of one table under the same column names (an import), the statement
// prepared once: each row is written as insert_row_at writes it, but at the version given, with
// its change-log row. Values given as `unlogged` fill the last named columns and stay out of
// the change-log payload (a balance whose own update row logs it). The connection must outlive
// the inserter.
class RowInserter {
 public:
  // The statement for `columns`' names, in their order; their values are not read.
  static StorageResult<RowInserter> prepare(Db& db, std::string_view table, const Columns& columns);

  StorageResult<void> insert(const InstallIdentity& identity, const RowId& id, std::int64_t now,
                             std::int64_t version, const Columns& columns,
                             std::span<const SqlValue> unlogged = {});

 private:
  RowInserter(Db& db, std::string_view table, Stmt stmt) : db_(&db), table_(table), stmt_(std::move(stmt)) {}
  Db* db_;
  std::string table_;
  Stmt stmt_;
};

// The change_log row of a row write; used by the helpers above.
StorageResult<void> append_change_log(Db& db, const InstallIdentity& identity,
                                      std::string_view table, const RowId& id, ChangeOp op,
                                      const Columns& columns);
// The same at a time the caller took (one instant for every row of an import).
StorageResult<void> append_change_log_at(Db& db, const InstallIdentity& identity, std::int64_t at,
                                         std::string_view table, const RowId& id, ChangeOp op,
                                         const Columns& columns);

// Steps the statement to its end, mapping each row with `map(const Stmt&) ->
// StorageResult<T>`; the first failure ends it.
template <class Map>
auto collect_rows(Stmt& stmt, Map&& map)
    -> StorageResult<std::vector<typename std::invoke_result_t<Map&, const Stmt&>::value_type>> {
  std::vector<typename std::invoke_result_t<Map&, const Stmt&>::value_type> rows;
  for (;;) {
    auto has_row = stmt.step();
    if (!has_row) return std::unexpected(std::move(has_row).error());
    if (!*has_row) return rows;
    auto row = map(std::as_const(stmt));
    if (!row) return std::unexpected(std::move(row).error());
    rows.push_back(std::move(*row));
  }
}

// Steps the statement to its end, taking each row's first column as text (codes, names,
// racks).
StorageResult<std::vector<std::string>> collect_texts(Stmt& stmt);

// Steps the statement once: the first column as an integer (a count, a sum), 0 without a row.
StorageResult<std::int64_t> first_int_or_zero(Stmt& stmt);

// One statement with one text bound to ?1, for the few hard deletes (held bills, photos);
// writes no change-log row. The number of changed rows.
StorageResult<int> execute_with_param(Db& db, std::string_view sql, std::string_view value);

}  // namespace rv::storage
