#pragma once
// What a backup asks of the live database file: its size as its pages hold it, and a checkpoint
// that empties the write-ahead log into it before an image is taken. The caller holds the lock.
#include <cstdint>

#include "storage/sqlite.hpp"

namespace rv::storage {

// page_count × page_size.
StorageResult<std::uint64_t> database_bytes(Db& db);

// A TRUNCATE checkpoint: every committed page is in the main file and the log is empty.
StorageResult<void> checkpoint_wal(Db& db);

}  // namespace rv::storage
