#pragma once
// The read connections: a few connections of their own to the same file, each made read-only
// for its run, lent one at a time to a read that runs in one read transaction (one snapshot of
// the WAL), so that a read never waits for the write connection nor a write for a read.
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "storage/connection.hpp"
#include "storage/sqlite.hpp"
#include "storage/storage_error.hpp"

namespace rv::storage {

// How many read connections the program opens beside its write connection.
inline constexpr std::size_t kReadConnections = 4;

// open_database with the same key and settings, then "PRAGMA query_only": a statement that
// would change the file is refused on it; and a page cache of 128 MiB.
StorageResult<Db> open_read_connection(const std::filesystem::path& path, DatabaseKeyView key);

class ReadPool;

// One lent connection inside its read transaction ("BEGIN" taken on lending: the snapshot
// begins at its first read). Ended (the transaction closed and the connection given back) by
// end() or on destruction. Move-only.
class ReadLease {
 public:
  ReadLease() = default;
  ReadLease(ReadLease&& other) noexcept;
  ReadLease& operator=(ReadLease&& other) noexcept;
  ReadLease(const ReadLease&) = delete;
  ReadLease& operator=(const ReadLease&) = delete;
  ~ReadLease() { end(); }

  Db& operator*() const { return *db_; }
  Db* operator->() const { return db_; }
  void end();

 private:
  friend class ReadPool;
  ReadLease(ReadPool* pool, Db* db) : pool_(pool), db_(db) {}
  ReadPool* pool_ = nullptr;
  Db* db_ = nullptr;
};

// Empty until connections are added (then a read falls back to the caller's other way).
// Thread-safe.
class ReadPool {
 public:
  ReadPool() = default;
  ReadPool(const ReadPool&) = delete;
  ReadPool& operator=(const ReadPool&) = delete;

  // Called while setting up, before reads begin.
  void add(Db db);
  bool empty() const;

  // Waits for a free connection and begins its read transaction. Errors: Sqlite when the
  // pool is empty or the transaction cannot begin (the connection goes back).
  StorageResult<ReadLease> lend();

 private:
  friend class ReadLease;
  void give_back(Db* db);

  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Db>> connections_;
  std::vector<Db*> free_;
};

}  // namespace rv::storage
