/*
 * Each function runs one statement on the meta table, binds its arguments as parameters and hands
 * an SQLite failure back in its StorageResult.
 */
#include "storage/meta.hpp"

#include "domain/try.hpp"

namespace rv::storage {

StorageResult<std::optional<std::string>> meta_get(Db& db, std::string_view key) {
  return db.query_text("SELECT value FROM meta WHERE key = ?1", key);
}

StorageResult<void> meta_set(Db& db, std::string_view key, std::string_view value) {
  // The upsert relies on key being the primary key and updates the value in place.
  RV_TRY(db.execute(
      "INSERT INTO meta(key, value) VALUES (?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      key, value));
  return {};
}

StorageResult<void> meta_delete(Db& db, std::string_view key) {
  RV_TRY(db.execute("DELETE FROM meta WHERE key = ?1", key));
  return {};
}

}  // namespace rv::storage
