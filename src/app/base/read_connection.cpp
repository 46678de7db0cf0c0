/*
 * Chooses the connection a read runs on: a lease from the pool once it has been filled, otherwise
 * the write connection under its lock. Both come back as one ReadGuard, so a caller need not know
 * which it holds.
 */
#include "app/base/read_connection.hpp"

#include "app/base/mapped.hpp"
#include "domain/try.hpp"

namespace rv::app {

AppResult<void> open_read_connections(AppState& app, const std::filesystem::path& path,
                                      storage::DatabaseKeyView key) {
  for (std::size_t i = 0; i < storage::kReadConnections; ++i) {
    RV_ASSIGN(storage::Db reader, read_or_map(storage::open_read_connection(path, key)));
    app.reads.add(std::move(reader));
  }
  return {};
}

AppResult<ReadGuard> read_db(AppState& app) {
  if (app.reads.empty()) {
    auto writer = lock_db(app);
    if (!writer) return std::unexpected(std::move(writer).error());
    return ReadGuard(std::move(*writer));
  }
  RV_ASSIGN(storage::ReadLease lease, read_or_map(app.reads.lend()));
  return ReadGuard(std::move(lease));
}

// The guard keeps its pointer to the connection, so it must not be dereferenced after this.
void end_read(ReadGuard&& guard) { guard.release(); }

}  // namespace rv::app
