#pragma once
// What a backup asks of the live database file: its size as its pages hold it, and a checkpoint
// that moves what the write-ahead log holds into it before an image is taken.
#include <cstdint>

#include "storage/sqlite.hpp"

namespace rv::storage {

// page_count × page_size.
StorageResult<std::uint64_t> database_bytes(Db& db);

// A PASSIVE checkpoint: as many committed pages as it can copy without waiting for any reader
// or writer. Never a waiting kind: a report's read transaction can last seconds, and a caller
// may hold the write lock.
StorageResult<void> checkpoint_wal(Db& db);

}  // namespace rv::storage
