/*
 * Turns a backup's payload back into an open database by one of two routes: format 2 is decrypted,
 * inflated and given to the engine as an in-memory image, while other formats are written to a
 * temporary file and opened with the master key. The route is remembered in temp_path: checking
 * picks its depth by it, and discarding removes the file it names. A caller that gets a database
 * must end with the discard, since the copy on disk outlives the connection.
 */
#include "storage/backup/restored_database.hpp"

#include <zlib.h>

#include <algorithm>
#include <system_error>

#include "domain/try.hpp"
#include "storage/backup/backup_file.hpp"
#include "storage/backup/backup_keys.hpp"
#include "storage/digest.hpp"
#include "storage/durable_file.hpp"
#include "storage/encoding.hpp"

namespace rv::storage {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kInflateChunk = 32 * 1024;
// Deflate packs at most 1032 bytes into one (258-byte matches of one or two bits each).
constexpr std::uint64_t kMaxDeflateRatio = 1032;

BackupError damaged_storage(const StorageError& error) {
  return BackupError::damaged(describe_storage_error(error));
}

SqliteError image_error(std::string text) { return SqliteError{SQLITE_CORRUPT, std::move(text), std::nullopt}; }

// Inflates the raw deflate stream until `out` is full; what follows is not read.
StorageResult<void> inflate_exactly(std::span<const std::uint8_t> compressed, std::span<std::uint8_t> out) {
  z_stream zs{};
  // Negative window bits mean a raw stream, without zlib's header and checksum; that the bytes are
  // right is settled by the GCM tag before this and the database check after it.
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return std::unexpected(image_error("cannot start inflating"));
  std::size_t fed = 0;
  std::size_t filled = 0;
  StorageResult<void> result;
  while (filled < out.size()) {
    if (zs.avail_in == 0) {
      if (fed == compressed.size()) {
        result = std::unexpected(image_error("incomplete deflate stream"));
        break;
      }
      const std::size_t take = std::min(kInflateChunk, compressed.size() - fed);
      zs.next_in = const_cast<Bytef*>(compressed.data() + fed);
      zs.avail_in = static_cast<uInt>(take);
      fed += take;
    }
    const std::size_t room = std::min<std::size_t>(out.size() - filled, 1u << 30);
    zs.next_out = out.data() + filled;
    zs.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    filled += room - zs.avail_out;
    if (rc == Z_STREAM_END) {
      if (filled < out.size()) result = std::unexpected(image_error("failed to fill whole buffer"));
      break;
    }
    if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_STREAM_ERROR) {
      result = std::unexpected(image_error("corrupt deflate stream"));
      break;
    }
    if (rc == Z_MEM_ERROR) {
      result = std::unexpected(image_error("out of memory"));
      break;
    }
    // Z_OK, or Z_BUF_ERROR when this round had no input left: the loop feeds more.
  }
  // The loop leaves by break, not return, so that zlib's state is freed on failures too.
  inflateEnd(&zs);
  return result;
}

BackupOr<RestoredDatabase> restore_image(std::uint64_t plain_len, std::span<const std::uint8_t> payload,
                                         const Key32& master_key) {
  if (!plausible_image_size(plain_len, payload.size())) {
    return std::unexpected(BackupError::damaged("implausible image size"));
  }
  Key32 payload_key = derive_payload_key(master_key);
  auto opened = open_aes_gcm(payload_key, payload, as_bytes(kPayloadAad));
  // Wiped before the result is looked at, so the key is gone on the failure path as well.
  wipe(payload_key);
  if (!opened) return std::unexpected(BackupError::damaged("payload does not decrypt"));

  auto db = Db::open(":memory:");
  if (!db) return std::unexpected(damaged_storage(db.error()));
  // Must come from SQLite's allocator: the flags below let the engine resize and free this buffer
  // itself.
  auto* image = static_cast<std::uint8_t*>(sqlite3_malloc64(plain_len));
  if (!image) return std::unexpected(damaged_storage(image_error("out of memory")));
  // Until the deserialize call the buffer is still ours, so a failed inflate has to free it here.
  if (auto inflated = inflate_exactly(*opened, std::span(image, plain_len)); !inflated) {
    sqlite3_free(image);
    return std::unexpected(damaged_storage(inflated.error()));
  }
  // The engine owns the buffer from here on, also when it refuses it.
  const int rc = sqlite3_deserialize(db->raw(), "main", image, static_cast<sqlite3_int64>(plain_len),
                                     static_cast<sqlite3_int64>(plain_len),
                                     SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
  if (rc != SQLITE_OK) return std::unexpected(damaged_storage(db->last_error()));
  return RestoredDatabase{std::nullopt, std::move(*db)};
}

BackupOr<RestoredDatabase> restore_copy(std::span<const std::uint8_t> payload, const Key32& master_key,
                                        const fs::path& temp_folder) {
  const fs::path temp = make_temp_backup_path(temp_folder);
  {
    OutFile file;
    std::error_code failed = OutFile::open(temp, 0600, file);
    if (!failed) failed = file.write(payload);
    if (!failed) failed = file.close();
    if (failed) {
      remove_wal_files(temp);
      return std::unexpected(BackupError::io(failed.message()));
    }
  }
  // Opening switches the copy to WAL, so side files can appear beside it; the failure path removes
  // those too, and reports a storage error rather than Damaged.
  auto db = open_database(temp, master_key);
  if (!db) {
    remove_wal_files(temp);
    return std::unexpected(BackupError::from_storage(db.error()));
  }
  return RestoredDatabase{temp, std::move(*db)};
}

}  // namespace

// The division rounds down and payload_len also counts nonce and tag, so the bound errs towards
// accepting: 1,048,576 / 1032 gives 1016, so a payload of 1016 bytes passes and one of 1015 is
// refused.
bool plausible_image_size(std::uint64_t plain_len, std::uint64_t payload_len) {
  if (plain_len == 0 || plain_len > kLargestImageBytes) return false;
  // Well below 2^64 for any payload that fits in memory.
  return plain_len / kMaxDeflateRatio <= payload_len;
}

BackupOr<RestoredDatabase> restore_backup_payload(std::uint64_t plain_len, std::uint32_t format,
                                                  std::span<const std::uint8_t> payload,
                                                  const Key32& master_key,
                                                  const fs::path& temp_folder) {
  if (format == 2) return restore_image(plain_len, payload, master_key);
  return restore_copy(payload, master_key, temp_folder);
}

BackupOr<void> check_restored_database(RestoredDatabase& restored) {
  // A copy is an SQLCipher file, whose pages carry authentication codes that check_integrity also
  // verifies; the in-memory image has no such pages and its bytes already passed the GCM tag,
  // which leaves the quick check.
  if (restored.temp_path) {
    if (auto checked = check_integrity(restored.db); !checked) {
      return std::unexpected(damaged_storage(checked.error()));
    }
    return {};
  }
  if (auto checked = quick_check(restored.db); !checked) return std::unexpected(damaged_storage(checked.error()));
  return {};
}

BackupOr<void> rekey_restored_database(const fs::path& target, RestoredDatabase& restored,
                                       DatabaseKeyView key) {
  std::error_code ec;
  // symlink_status does not follow links, so a link at target is itself removed, even a dangling
  // one. Removal is needed because export_encrypted refuses a target that has content.
  if (fs::exists(fs::symlink_status(target, ec))) {
    fs::remove(target, ec);
    if (ec) return std::unexpected(BackupError::io(ec.message()));
  }
  if (auto copied = export_encrypted(restored.db, target, key); !copied) {
    return std::unexpected(BackupError::from_storage(copied.error()));
  }
  return {};
}

void discard_restored_database(RestoredDatabase& restored) {
  // Closed first, so that the engine no longer holds the files being removed; for an in-memory
  // image this also frees the buffer. Clearing temp_path makes a second call leave the disk alone.
  restored.db.close();
  if (restored.temp_path) {
    remove_wal_files(*restored.temp_path);
    restored.temp_path.reset();
  }
}

StorageResult<std::int64_t> count_restored_rows(RestoredDatabase& restored, RestoredTable table) {
  switch (table) {
    case RestoredTable::Users: return restored.db.query_int("SELECT count(*) FROM users");
    case RestoredTable::AuditLog: return restored.db.query_int("SELECT count(*) FROM audit_log");
  }
  return std::unexpected(Db::no_row_error());
}

StorageResult<std::int64_t> restored_schema_version(RestoredDatabase& restored) {
  // max over an empty table is NULL, which coalesce turns into 0; a missing table is an error, not
  // 0.
  return restored.db.query_int("SELECT coalesce(max(version), 0) FROM schema_migrations");
}

}  // namespace rv::storage
