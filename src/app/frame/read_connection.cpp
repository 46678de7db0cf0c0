/*
 * Fills the pool of read connections and lends one out per read. While the pool is empty, a read
 * takes the database lock through lock_db and uses that connection instead. Either way the caller
 * holds a ReadGuard, which end_read takes over and releases.
 */
#include "app/frame/read_connection.hpp"

namespace rv::app {

AppResult<void> open_read_connections(AppState& app, const std::filesystem::path& path,
                                      storage::DatabaseKeyView key) {
  for (std::size_t i = 0; i < storage::kReadConnections; ++i) {
    auto reader = storage::open_read_connection(path, key);
    if (!reader) return std::unexpected(map_storage_error(reader.error()));
    app.reads.add(std::move(*reader));
  }
  return {};
}

AppResult<ReadGuard> read_db(AppState& app) {
  if (app.reads.empty()) {
    auto writer = lock_db(app);
    if (!writer) return std::unexpected(std::move(writer).error());
    return ReadGuard(std::move(*writer));
  }
  auto lease = app.reads.lend();
  if (!lease) return std::unexpected(map_storage_error(lease.error()));
  return ReadGuard(std::move(*lease));
}

void end_read(ReadGuard&& guard) { guard.release(); }

}  // namespace rv::app
