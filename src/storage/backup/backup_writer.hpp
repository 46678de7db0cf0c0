#pragma once
// Writes the live database into one verified backup file. Nothing is ever left under a
// backup's name unverified: the file is written as a part file, synced, renamed into place,
// read back completely through the reader, and removed again when that fails.
//
// The work has three steps so that a caller holds the database lock only for the first:
// take_backup_image copies the database (checkpoint, then a plain image in a scratch file or an
// encrypted copy); seal_backup_image compresses and seals that image into a payload file;
// store_backup_payload writes the manifest and the file and verifies it. Only the first touches
// the connection. Every step streams through a fixed amount of memory, whatever the database's
// size; the temporary files are the folder's own (make_run_temp_path) and go with their step.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/backup/backup_error.hpp"
#include "storage/backup/backup_file.hpp"
#include "storage/backup/backup_keys.hpp"
#include "storage/durable_file.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// One written (or copied) and verified backup file.
struct BackupResult {
  std::string path;
  std::uint64_t size = 0;  // as the file system reports it after the rename
  bool verified = true;
  bool operator==(const BackupResult&) const = default;
};

// What the caller knows for the manifest.
struct ManifestFacts {
  std::string app_version;
  std::string shop_name;
  std::int64_t schema_version = 0;
  std::int64_t created_at = 0;  // UTC ms; also names the file
};

// 2 (compressed image) for a database of at most `largest_image` bytes, else 1.
std::uint32_t backup_format_for(std::uint64_t database_bytes,
                                std::uint64_t largest_image = kLargestImageBytes);

// The payload in a temporary file of the backup folder, removed with the record. Move-only.
struct BackupPayload {
  std::uint32_t format = 2;
  std::uint64_t plain_len = 0;  // RVBAK2 only
  std::uint64_t length = 0;
  std::string sha256_hex;
  std::filesystem::path file;

  BackupPayload() = default;
  BackupPayload(BackupPayload&& other) noexcept;
  BackupPayload& operator=(BackupPayload&& other) noexcept;
  BackupPayload(const BackupPayload&) = delete;
  BackupPayload& operator=(const BackupPayload&) = delete;
  ~BackupPayload();
};

// The database as it was when the image was taken, owned apart from the connection, in a
// temporary file of the backup folder removed (with its side files) when the image is
// destroyed. RVBAK2: the plain image in a scratch file (scratch_file.hpp); RVBAK1: the
// encrypted copy. Move-only.
class BackupImage {
 public:
  BackupImage() = default;
  // Takes over `file` (removed with the image).
  BackupImage(std::uint32_t format, std::filesystem::path file, std::uint64_t plain_len)
      : plain_len_(plain_len), file_(std::move(file)), format_(format) {}
  BackupImage(BackupImage&& other) noexcept;
  BackupImage& operator=(BackupImage&& other) noexcept;
  BackupImage(const BackupImage&) = delete;
  BackupImage& operator=(const BackupImage&) = delete;
  ~BackupImage();

  std::uint32_t format() const { return format_; }

 private:
  friend BackupOr<BackupPayload> seal_backup_image(BackupImage, const BackupKeys&);
  void release();

  std::uint64_t plain_len_ = 0;
  std::filesystem::path file_;
  std::uint32_t format_ = 2;
};

// The image of the database: page count and size (Storage), the folder created (Io, 0700),
// the master key decoded from bmk (NotSetUp, before anything is touched), a passive
// checkpoint (checkpoint_wal: it never waits for a reader), then the format of
// backup_format_for. RVBAK2: the database exported into an
// attached scratch file and detached; an image that comes out larger than `largest_image` is
// taken as RVBAK1 instead. RVBAK1: an encrypted copy under the master key
// in a temporary file of the folder. The caller holds the database lock; the connection has
// nothing attached afterwards, and on a failure nothing is left in the folder.
BackupOr<BackupImage> take_backup_image(Db& db, const BackupKeys& keys,
                                        const std::filesystem::path& folder,
                                        std::uint64_t largest_image = kLargestImageBytes);

// The payload without the database: RVBAK2 raw-deflated at level 1 and sealed under the
// payload key into a new temporary file (Storage "backup image: {}" on a failure); RVBAK1 the
// copy itself, its digest read (Io). The image is consumed and its scratch file removed.
BackupOr<BackupPayload> seal_backup_image(BackupImage image, const BackupKeys& keys);

// The file "Rivano-{local time}.rvbak" in the folder (a file of that name is replaced), then
// verify_backup_file; on a failure nothing new is left under a backup's name. The payload's
// temporary file is removed as soon as it has been copied into the part file.
BackupOr<BackupResult> store_backup_payload(const BackupPayload& payload, const BackupKeys& keys,
                                            const std::filesystem::path& folder,
                                            const ManifestFacts& facts);

// The part file (0600): "{magic}\n{manifest}\n" and what `write_payload` appends, synced,
// renamed to `final_path` and the folder synced. On a failure the part file is removed.
BackupOr<void> write_backup_lines(const std::filesystem::path& part_path, const Manifest& manifest,
                                  std::string_view magic,
                                  const std::function<std::error_code(OutFile&)>& write_payload,
                                  const std::filesystem::path& final_path);

// Reads the file back completely (header, checksum, decryption, decompression or opening,
// integrity check) through a fixed amount of memory (verify_backup_stream); its temporary
// files go into `scratch_folder` (by default the file's own folder) and are removed again.
BackupOr<void> verify_backup_file(const std::filesystem::path& path, const Key32& master_key,
                                  const std::filesystem::path& scratch_folder = {});

}  // namespace rv::storage
