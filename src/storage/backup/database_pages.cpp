#include "storage/backup/database_pages.hpp"

namespace rv::storage {

StorageResult<std::uint64_t> database_bytes(Db& db) {
  auto page_count = db.query_int("PRAGMA page_count");
  if (!page_count) return std::unexpected(page_count.error());
  auto page_size = db.query_int("PRAGMA page_size");
  if (!page_size) return std::unexpected(page_size.error());
  // Both casts come before the multiplication, so it is done in unsigned 64 bits.
  return static_cast<std::uint64_t>(*page_count) * static_cast<std::uint64_t>(*page_size);
}

StorageResult<void> checkpoint_wal(Db& db) { return db.exec("PRAGMA wal_checkpoint(PASSIVE);"); }

}  // namespace rv::storage
