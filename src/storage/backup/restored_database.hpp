#pragma once
// A backup's payload turned back into an open database, checked, written out under another
// key for a staged restore, and removed again. Never touches the live connection or the
// file that was read; the master key comes from the caller, who wipes it afterwards.
//
// Order of a full read: read_backup_header, a master key (decoded from bmk or unwrapped with
// a typed secret), restore_backup_payload, check_restored_database, (staged restore only)
// rekey_restored_database, then discard_restored_database whatever the steps between said.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "storage/backup/backup_crypto.hpp"
#include "storage/backup/backup_error.hpp"
#include "storage/connection.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

struct RestoredDatabase {
  std::optional<std::filesystem::path> temp_path;  // RVBAK1: the copy on disk; RVBAK2: none
  Db db;  // RVBAK2: in memory; RVBAK1: the copy opened with the master key
};

// Whether an RVBAK2 manifest's image size is one a reader may allocate: at most 1 GiB, and no
// more than deflate could have packed into the payload. The manifest is not authenticated.
bool plausible_image_size(std::uint64_t plain_len, std::uint64_t payload_len);

// RVBAK2 (format 2): opened with the payload key ("payload does not decrypt" otherwise),
// inflated into exactly plain_len bytes and loaded as an in-memory database; an implausible
// plain_len or a stream that does not fill it is Damaged. Any other format (RVBAK1): written to
// a temporary copy in `temp_folder` (Io) and opened with the master key as its raw key
// (Storage, the copy removed).
BackupOr<RestoredDatabase> restore_backup_payload(std::uint64_t plain_len, std::uint32_t format,
                                                  std::span<const std::uint8_t> payload,
                                                  const Key32& master_key,
                                                  const std::filesystem::path& temp_folder);

// In memory "PRAGMA quick_check" must say "ok"; a copy must pass check_integrity. Damaged
// otherwise.
BackupOr<void> check_restored_database(RestoredDatabase& restored);

// Writes the database to `target` as an SQLCipher file under the raw key, removing whatever
// was there first (Io when that fails; Storage when the copy fails). The path and the key are
// bound, never put into SQL text.
BackupOr<void> rekey_restored_database(const std::filesystem::path& target,
                                       RestoredDatabase& restored, DatabaseKeyView key);

// Closes the connection and removes a temporary copy with its side files. Never fails.
void discard_restored_database(RestoredDatabase& restored);

// The restored tables the restore test counts.
enum class RestoredTable { Users, AuditLog };
StorageResult<std::int64_t> count_restored_rows(RestoredDatabase& restored, RestoredTable table);

// The restored database's own schema version (the largest version in schema_migrations).
StorageResult<std::int64_t> restored_schema_version(RestoredDatabase& restored);

}  // namespace rv::storage
