#include "storage/connection_pool.hpp"

#include <memory>
#include <utility>

#include "domain/try.hpp"

namespace rv::storage {

StorageResult<Db> open_read_connection(const std::filesystem::path& path, DatabaseKeyView key) {
  RV_ASSIGN(Db db, open_database(path, key));
  RV_TRY(db.exec("PRAGMA query_only = 1"));
  // Room for the pages a whole-shop read walks (the stock summary's two indexes are ~90 MB on a
  // large shop): with less, each run pushes out its own pages and decrypts every one again.
  RV_TRY(db.exec("PRAGMA cache_size = -131072"));
  return db;
}

ReadLease::ReadLease(ReadLease&& other) noexcept
    : pool_(std::exchange(other.pool_, nullptr)), db_(std::exchange(other.db_, nullptr)) {}

ReadLease& ReadLease::operator=(ReadLease&& other) noexcept {
  if (this != &other) {
    end();
    pool_ = std::exchange(other.pool_, nullptr);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

void ReadLease::end() {
  if (!db_) return;
  // Nothing was written, so either end is the same; a failed COMMIT still must not leave the
  // snapshot open for the next read on this connection.
  if (!sqlite3_get_autocommit(db_->raw()) && !db_->exec("COMMIT")) (void)db_->exec("ROLLBACK");
  pool_->give_back(std::exchange(db_, nullptr));
  pool_ = nullptr;
}

void ReadPool::add(Db db) {
  std::lock_guard lock(mutex_);
  connections_.push_back(std::make_unique<Db>(std::move(db)));
  free_.push_back(connections_.back().get());
  freed_.notify_one();
}

bool ReadPool::empty() const {
  std::lock_guard lock(mutex_);
  return connections_.empty();
}

StorageResult<ReadLease> ReadPool::lend() {
  Db* db = nullptr;
  {
    std::unique_lock lock(mutex_);
    if (connections_.empty()) {
      return std::unexpected(SqliteError{SQLITE_MISUSE, "no read connection is open", std::nullopt});
    }
    freed_.wait(lock, [&] { return !free_.empty(); });
    db = free_.back();
    free_.pop_back();
  }
  ReadLease lease(this, db);
  RV_TRY(db->exec("BEGIN DEFERRED"));
  return lease;
}

void ReadPool::give_back(Db* db) {
  {
    std::lock_guard lock(mutex_);
    free_.push_back(db);
  }
  freed_.notify_one();
}

}  // namespace rv::storage
