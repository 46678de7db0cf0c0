#pragma once
// The one shape of a business write: under the database lock, "BEGIN DEFERRED", the body's
// statements, one audit entry, "COMMIT"; any failure rolls everything back, so a refused
// write leaves neither rows nor an audit entry behind.
//
//   RV_TRY(write_in_transaction(app, AuditNote{actor.user_id, "settings.update"},
//                               [&](storage::Db& db) { return save_shop_settings(db, settings); }));
//
// The body is `(storage::Db&)` or `(storage::Db&, AuditNote&)` (to name the entity or fill
// the detail once the rows are written) and answers StorageResult<T> or AppResult<T>: a
// storage error goes through map_storage_error, an AppError (a refusal found under the lock)
// passes unchanged.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/frame/app_error.hpp"
#include "app/frame/app_state.hpp"
#include "app/frame/guards.hpp"
#include "storage/audit.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// The audit entry a write ends with.
struct AuditNote {
  AuditNote(std::optional<storage::RowId> user, std::string what,
            std::optional<storage::AuditEntity> about = std::nullopt,
            nlohmann::json details = nlohmann::json::object())
      : user_id(std::move(user)), action(std::move(what)), entity(std::move(about)), detail(std::move(details)) {}

  std::optional<storage::RowId> user_id;  // none: the program itself
  std::string action;
  std::optional<storage::AuditEntity> entity;
  nlohmann::json detail = nlohmann::json::object();
};

namespace detail {

template <class R>
struct WriteOutcome;
template <class T>
struct WriteOutcome<storage::StorageResult<T>> {
  using Value = T;
  static AppError error(storage::StorageError&& e) { return map_storage_error(e); }
};
template <class T>
struct WriteOutcome<AppResult<T>> {
  using Value = T;
  static AppError error(AppError&& e) { return std::move(e); }
};

template <class Body>
auto run_write_body(Body& body, storage::Db& db, AuditNote& note) {
  if constexpr (std::is_invocable_v<Body&, storage::Db&, AuditNote&>) {
    return body(db, note);
  } else {
    return body(db);
  }
}

}  // namespace detail

// The transaction on a connection whose lock the caller holds (when a look-up under the same
// hold comes first). Errors as the body's result type carries them.
template <class Body>
auto in_transaction(storage::Db& db, AuditNote note, Body&& body)
    -> AppResult<typename detail::WriteOutcome<decltype(detail::run_write_body(body, db, note))>::Value> {
  using Outcome = detail::WriteOutcome<decltype(detail::run_write_body(body, db, note))>;
  using T = typename Outcome::Value;
  auto transaction = storage::Transaction::begin(db);
  if (!transaction) return std::unexpected(map_storage_error(transaction.error()));
  auto result = detail::run_write_body(body, db, note);
  if (!result) return std::unexpected(Outcome::error(std::move(result).error()));
  auto audited = storage::append_audit(db, note.user_id, note.action, note.entity, note.detail);
  if (!audited) return std::unexpected(map_storage_error(audited.error()));
  if (auto committed = transaction->commit(); !committed) {
    return std::unexpected(map_storage_error(committed.error()));
  }
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

// lock_db, in_transaction, unlock_db: the lock is given back before the answer.
template <class Body>
auto write_in_transaction(AppState& app, AuditNote note, Body&& body) {
  using Result = decltype(in_transaction(std::declval<storage::Db&>(), std::move(note), body));
  auto db = lock_db(app);
  if (!db) return Result(std::unexpected(std::move(db).error()));
  Result result = in_transaction(**db, std::move(note), body);
  unlock_db(std::move(*db));
  return result;
}

}  // namespace rv::app
