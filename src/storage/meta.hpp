#pragma once
// The database's key/value table: settings, backup keys, installation ids, backup
// bookkeeping, import memories. Values are text; the owner of each key decides the encoding.
// Runs in whatever transaction the caller has open; no change-log row, no audit entry.
#include <optional>
#include <string>
#include <string_view>

#include "storage/sqlite.hpp"

namespace rv::storage {

// The value, or nullopt when the key has no row (the empty text is a value).
StorageResult<std::optional<std::string>> meta_get(Db& db, std::string_view key);
// Stores the value, replacing an earlier one.
StorageResult<void> meta_set(Db& db, std::string_view key, std::string_view value);
// Removes the key; a key without a row is no error.
StorageResult<void> meta_delete(Db& db, std::string_view key);

}  // namespace rv::storage
