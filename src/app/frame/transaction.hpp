#pragma once
// The one shape of a business write, at the application layer: under the database lock,
// storage::write_audited ("BEGIN DEFERRED", the body's statements, one audit entry,
// "COMMIT"; any failure rolls everything back), the lock given back before the answer.
//
//   RV_TRY(write_in_transaction(app, storage::AuditEntry{actor.user_id, "settings.update"},
//                               [&](storage::Db& db) { return save_shop_settings(db, settings); }));
//
// The body is `(storage::Db&)` or `(storage::Db&, storage::AuditEntry&)` and answers
// StorageResult<T> or AppResult<T>: a storage error goes through map_storage_error, an
// AppError (a refusal found under the lock) passes unchanged. Either way nothing is left.
#include <optional>
#include <type_traits>
#include <utility>

#include "app/frame/app_error.hpp"
#include "app/frame/app_state.hpp"
#include "app/frame/guards.hpp"
#include "storage/audit.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

namespace detail {

template <class R>
struct WriteValue;
template <class T>
struct WriteValue<storage::StorageResult<T>> {
  using type = T;
};
template <class T>
struct WriteValue<AppResult<T>> {
  using type = T;
};

template <class Body>
auto run_write_body(Body& body, storage::Db& db, storage::AuditEntry& entry) {
  if constexpr (std::is_invocable_v<Body&, storage::Db&, storage::AuditEntry&>) {
    return body(db, entry);
  } else {
    return body(db);
  }
}

}  // namespace detail

// The write on a connection whose lock the caller holds (when look-ups under the same hold
// come first).
template <class Body>
auto in_transaction(storage::Db& db, storage::AuditEntry entry, Body&& body) {
  using BodyResult = decltype(detail::run_write_body(body, db, entry));
  using T = typename detail::WriteValue<BodyResult>::type;
  std::optional<AppError> refusal;
  auto written = storage::write_audited(
      db, std::move(entry), [&](storage::Db& d, storage::AuditEntry& e) -> storage::StorageResult<T> {
        auto result = detail::run_write_body(body, d, e);
        if constexpr (std::is_same_v<BodyResult, storage::StorageResult<T>>) {
          return result;
        } else {
          if (result) {
            if constexpr (std::is_void_v<T>) {
              return {};
            } else {
              return std::move(*result);
            }
          }
          refusal = std::move(result).error();
          // Only rolls the transaction back; the refusal above is the answer.
          return std::unexpected(storage::StorageError::integrity("refused"));
        }
      });
  if (refusal) return AppResult<T>(std::unexpected(std::move(*refusal)));
  if (!written) return AppResult<T>(std::unexpected(map_storage_error(written.error())));
  if constexpr (std::is_void_v<T>) {
    return AppResult<T>();
  } else {
    return AppResult<T>(std::move(*written));
  }
}

// lock_db, in_transaction, unlock_db.
template <class Body>
auto write_in_transaction(AppState& app, storage::AuditEntry entry, Body&& body) {
  using Result = decltype(in_transaction(std::declval<storage::Db&>(), std::move(entry), body));
  auto db = lock_db(app);
  if (!db) return Result(std::unexpected(std::move(db).error()));
  Result result = in_transaction(**db, std::move(entry), body);
  unlock_db(std::move(*db));
  return result;
}

}  // namespace rv::app
