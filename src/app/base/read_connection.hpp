#pragma once
// The read connections of an application state: a read takes one of its own (read_db) and
// runs on one snapshot of the database, so that it never waits for the write lock and a
// write never waits for it. The connections are opened by start-up once the file is migrated
// into the state's pool (AppState::reads); a state without them reads on the write
// connection under its lock, as every command did before.
#include <filesystem>
#include <utility>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "storage/connection_pool.hpp"

namespace rv::app {

// Opens storage::kReadConnections read connections to `path` under `key` into `app.reads`.
// Errors: the first connection that fails (those opened before it are kept).
AppResult<void> open_read_connections(AppState& app, const std::filesystem::path& path,
                                      storage::DatabaseKeyView key);

// A read's connection, used like DbGuard: a lent read connection inside its own read
// transaction or, for a state without read connections, the write connection under its lock.
class ReadGuard {
 public:
  explicit ReadGuard(storage::ReadLease lease) : lease_(std::move(lease)), db_(&*lease_) {}
  explicit ReadGuard(DbGuard writer) : writer_(std::move(writer)), db_(&*writer_) {}

  storage::Db& operator*() const { return *db_; }
  storage::Db* operator->() const { return db_; }
  void release() {
    lease_.end();
    writer_.release();
  }

 private:
  storage::ReadLease lease_;
  DbGuard writer_;
  storage::Db* db_ = nullptr;
};

// For a command or a step that only reads: waits for a free read connection (never for the
// write lock, when the state has read connections). Internal as lock_db; a read transaction
// that cannot begin maps as a storage error. Never wait for lock_db while holding one.
AppResult<ReadGuard> read_db(AppState& app);
// Ends the read early (the guard's destructor does the same).
void end_read(ReadGuard&& guard);

}  // namespace rv::app
