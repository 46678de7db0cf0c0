#pragma once
// The one shape of a business write, at the application layer: under the database lock,
// storage::write_audited ("BEGIN DEFERRED", the body's statements, one audit entry,
// "COMMIT"; any failure rolls everything back), the lock given back before the answer.
//
//   RV_TRY(write_in_transaction(app, AuditNote{actor.user_id, "settings.update"},
//                               [&](storage::Db& db) { return save_shop_settings(db, settings); }));
//
// The body is `(storage::Db&)` or `(storage::Db&, AuditNote&)` (to name the entity or fill
// the detail once the rows are written) and answers StorageResult<T> or AppResult<T>: a
// storage error goes through map_storage_error, an AppError (a refusal found under the lock)
// passes unchanged.
#include <type_traits>
#include <utility>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "storage/audit.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

using storage::AuditNote;

namespace detail {

template <class R>
struct WriteOutcome;
template <class T>
struct WriteOutcome<storage::StorageResult<T>> {
  using Value = T;
  static AppError error(storage::StorageError&& e) { return map_storage_error(e); }
  static storage::StorageError lift(storage::StorageError&& e) { return std::move(e); }
};
template <class T>
struct WriteOutcome<AppResult<T>> {
  using Value = T;
  static AppError error(AppError&& e) { return std::move(e); }
  static AppError lift(storage::StorageError&& e) { return map_storage_error(e); }
};

}  // namespace detail

// The write on a connection whose lock the caller holds (when a look-up under the same hold
// comes first).
template <class Body>
auto in_transaction(storage::Db& db, AuditNote note, Body&& body)
    -> AppResult<typename detail::WriteOutcome<decltype(storage::detail::run_audited_body(body, db, note))>::Value> {
  using Outcome = detail::WriteOutcome<decltype(storage::detail::run_audited_body(body, db, note))>;
  auto written = storage::write_audited(db, std::move(note), body,
                                        [](storage::StorageError&& e) { return Outcome::lift(std::move(e)); });
  if (!written) return std::unexpected(Outcome::error(std::move(written).error()));
  if constexpr (std::is_void_v<typename Outcome::Value>) {
    return {};
  } else {
    return std::move(*written);
  }
}

// lock_db, in_transaction, unlock_db.
template <class Body>
auto write_in_transaction(AppState& app, AuditNote note, Body&& body) {
  using Result = decltype(in_transaction(std::declval<storage::Db&>(), std::move(note), body));
  auto db = lock_db(app);
  if (!db) return Result(std::unexpected(std::move(db).error()));
  Result result = in_transaction(**db, std::move(note), body);
  unlock_db(std::move(*db));
  return result;
}

// The entry alone, in its own transaction under the lock.
inline AppResult<void> write_audit_note(AppState& app, AuditNote note) {
  return write_in_transaction(app, std::move(note), [](storage::Db&) -> storage::StorageResult<void> { return {}; });
}

}  // namespace rv::app
