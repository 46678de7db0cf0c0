#pragma once
// The one shape of a read: take a read connection (read_db: one snapshot, no wait for the
// write lock), run the store's read, give it back before answering, and turn a storage error
// into the AppError the user sees. A body that writes belongs in write_in_transaction.
//
//   return read_locked(app, [&](storage::Db& db) { return load_customer(db, id); });
#include <type_traits>
#include <utility>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/base/mapped.hpp"
#include "app/base/read_connection.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

template <class Read>
auto read_locked(AppState& app, Read&& read)
    -> AppResult<typename std::invoke_result_t<Read&, storage::Db&>::value_type> {
  auto db = read_db(app);
  if (!db) return std::unexpected(std::move(db).error());
  auto result = read(**db);
  end_read(std::move(*db));
  return read_or_map(std::move(result));
}

}  // namespace rv::app
