#pragma once
// The append-only, hash-chained audit log. Each business operation appends one entry in
// its own transaction just before the commit, under the database lock, so reading the last
// hash and inserting the next entry never interleave and the chain cannot fork.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// prev_hash of the first entry.
inline constexpr std::string_view kAuditGenesisHash =
    "0000000000000000000000000000000000000000000000000000000000000000";

// The row an entry is about.
struct AuditEntity {
  std::string table;
  RowId id;
};

// Appends one entry: a new UUIDv7 id, now as `at`, the detail as compact JSON with its
// object keys in ascending byte order, the previous entry's hash and its own hash.
// `detail` is the operation's JSON object: pass nlohmann::json::object() when it has none
// (a default-constructed json is null and would be stored as "null").
StorageResult<void> append_audit(Db& db, const std::optional<RowId>& user_id,
                                 std::string_view action, const std::optional<AuditEntity>& entity,
                                 const nlohmann::json& detail);

// The entry a write ends with.
struct AuditNote {
  AuditNote(std::optional<RowId> user, std::string what, std::optional<AuditEntity> about = std::nullopt,
            nlohmann::json details = nlohmann::json::object())
      : user_id(std::move(user)), action(std::move(what)), entity(std::move(about)), detail(std::move(details)) {}

  std::optional<RowId> user_id;  // none: the program itself
  std::string action;
  std::optional<AuditEntity> entity;
  nlohmann::json detail = nlohmann::json::object();
  // A body that finds nothing to record (it wrote nothing) clears this: the transaction
  // then ends without an entry.
  bool recorded = true;
};

namespace detail {

template <class Body>
auto run_audited_body(Body& body, Db& db, AuditNote& note) {
  if constexpr (std::is_invocable_v<Body&, Db&, AuditNote&>) {
    return body(db, note);
  } else {
    return body(db);
  }
}

struct KeepStorageError {
  StorageError operator()(StorageError&& e) const { return std::move(e); }
};

}  // namespace detail

// The one shape of a business write, on a connection whose lock the caller holds:
// "BEGIN DEFERRED", the body, the entry, "COMMIT"; any failure rolls all of it back, so a
// refused write leaves neither rows nor an entry behind. The body is `(Db&)`, or
// `(Db&, AuditNote&)` to name the entity or fill the detail once its rows are written, and
// answers std::expected<T, E>; the transaction's own failures reach E through `to_error`
// (StorageError by default).
template <class Body, class ToError = detail::KeepStorageError>
auto write_audited(Db& db, AuditNote note, Body&& body, ToError to_error = {}) {
  using Result = decltype(detail::run_audited_body(body, db, note));
  auto transaction = Transaction::begin(db);
  if (!transaction) return Result(std::unexpected(to_error(std::move(transaction).error())));
  Result result = detail::run_audited_body(body, db, note);
  if (!result) return result;
  if (note.recorded) {
    if (auto audited = append_audit(db, note.user_id, note.action, note.entity, note.detail); !audited) {
      return Result(std::unexpected(to_error(std::move(audited).error())));
    }
  }
  if (auto committed = transaction->commit(); !committed) {
    return Result(std::unexpected(to_error(std::move(committed).error())));
  }
  return result;
}

// The entry alone, in its own transaction.
inline StorageResult<void> write_audited(Db& db, AuditNote note) {
  return write_audited(db, std::move(note), [](Db&) -> StorageResult<void> { return {}; });
}

// SHA-256 (lower-case hex) over the eight texts, each followed by one zero byte:
// prev_hash, id, at (decimal), user_id, action, entity, entity_id, detail. Absent = "".
std::string audit_entry_hash(std::string_view prev_hash, std::string_view id, std::int64_t at,
                             std::string_view user_id, std::string_view action,
                             std::string_view entity, std::string_view entity_id,
                             std::string_view detail);

// Walks the log in seq order: the seq of the first entry whose prev_hash or hash does not
// match, or nullopt when the chain is sound (an empty log is sound).
StorageResult<std::optional<std::int64_t>> verify_audit_chain(Db& db);

// A user's last sign-in: the newest "auth.login" entry's `at`, or nullopt. Sign-in entries
// are about the user's own row, so the look-up seeks the (entity, entity_id) index instead
// of scanning the log.
StorageResult<std::optional<std::int64_t>> last_login_at(Db& db, const RowId& user_id);
// The same look-up as a correlated sub-query for a users SELECT list (alias-free: it refers
// to users.id).
inline constexpr std::string_view kLastLoginAtSql =
    "(SELECT max(a.at) FROM audit_log a WHERE a.entity = 'users' AND a.entity_id = users.id"
    " AND a.user_id = users.id AND a.action = 'auth.login')";

}  // namespace rv::storage
