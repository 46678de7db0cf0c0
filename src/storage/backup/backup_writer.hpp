#pragma once
// Writes the live database into one verified backup file. Nothing is ever left under a
// backup's name unverified: the file is written as a part file, synced, renamed into place,
// read back completely through the reader, and removed again when that fails.
//
// The work has three steps so that a caller holds the database lock only for the first:
// take_backup_image copies the database (checkpoint, then an in-memory image or an encrypted
// copy); seal_backup_image compresses and seals that image; store_backup_payload writes the
// manifest and the file and verifies it. Only the first touches the connection.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/backup/backup_error.hpp"
#include "storage/backup/backup_file.hpp"
#include "storage/backup/backup_keys.hpp"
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

struct BackupPayload {
  std::uint32_t format = 2;
  std::uint64_t plain_len = 0;  // RVBAK2 only
  std::vector<std::uint8_t> bytes;
};

// The database as it was when the image was taken, owned apart from the connection. RVBAK2:
// the plain image in memory; RVBAK1: the encrypted copy in a temporary file of the backup
// folder, removed (with its side files) when the image is destroyed. Move-only.
class BackupImage {
 public:
  BackupImage() = default;
  BackupImage(BackupImage&& other) noexcept;
  BackupImage& operator=(BackupImage&& other) noexcept;
  BackupImage(const BackupImage&) = delete;
  BackupImage& operator=(const BackupImage&) = delete;
  ~BackupImage();

  std::uint32_t format() const { return copy_.empty() ? 2 : 1; }

 private:
  friend BackupOr<BackupImage> take_backup_image(Db&, const BackupKeys&, const std::filesystem::path&,
                                                 std::uint64_t);
  friend BackupOr<BackupPayload> seal_backup_image(BackupImage, const BackupKeys&);
  void release();

  unsigned char* plain_ = nullptr;  // the engine's allocation
  std::uint64_t plain_len_ = 0;
  std::filesystem::path copy_;
};

// The image of the database: page count and size (Storage), the folder created (Io, 0777
// before the umask), the master key decoded from bmk (NotSetUp, before anything is touched),
// a TRUNCATE checkpoint, then the format of backup_format_for. RVBAK2: the database exported
// into an attached in-memory database, copied out and detached; an image that outgrows the
// in-memory limit is taken as RVBAK1 instead. RVBAK1: an encrypted copy under the master key
// in a temporary file of the folder. The caller holds the database lock; the connection has
// nothing attached afterwards, and on a failure nothing is left in the folder.
BackupOr<BackupImage> take_backup_image(Db& db, const BackupKeys& keys,
                                        const std::filesystem::path& folder,
                                        std::uint64_t largest_image = kLargestImageBytes);

// The payload without the database: RVBAK2 raw-deflated at level 1 and sealed under the
// payload key (Storage "backup image: {}" on a failure); RVBAK1 the copy read whole (Io).
// The image is consumed: its memory is freed and its temporary file removed.
BackupOr<BackupPayload> seal_backup_image(BackupImage image, const BackupKeys& keys);

// The file "Rivano-{local time}.rvbak" in the folder (a file of that name is replaced), then
// verify_backup_file; on a failure nothing new is left under a backup's name.
BackupOr<BackupResult> store_backup_payload(const BackupPayload& payload, const BackupKeys& keys,
                                            const std::filesystem::path& folder,
                                            const ManifestFacts& facts);

// All three steps in one call, as a caller that holds the lock throughout uses them.
BackupOr<BackupResult> write_backup_file(Db& db, const BackupKeys& keys,
                                         const std::filesystem::path& folder,
                                         const ManifestFacts& facts,
                                         std::uint64_t largest_image = kLargestImageBytes);

// The part file (0666 before the umask): "{magic}\n{manifest}\n" and the payload, synced,
// renamed to `final_path` and the folder synced. On a failure the part file is removed.
BackupOr<void> write_manifest_lines(const std::filesystem::path& part_path, const Manifest& manifest,
                                    std::string_view magic, std::span<const std::uint8_t> payload,
                                    const std::filesystem::path& final_path);

// Reads the file back completely (header, checksum, decryption, decompression or opening,
// integrity check); a temporary copy goes into the file's own folder and is removed again.
BackupOr<void> verify_backup_file(const std::filesystem::path& path, const Key32& master_key);

}  // namespace rv::storage
