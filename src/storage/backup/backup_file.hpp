#pragma once
// The backup file: the magic "RVBAK2" or "RVBAK1" and a line feed, the Manifest as one line of
// compact JSON and a line feed, then the payload to the end of the file. Up to 1 GiB the
// payload is the plain database image, raw-deflated and sealed with AES-256-GCM under the
// payload key (RVBAK2); above, an SQLCipher copy keyed with the master key (RVBAK1). Both
// carry the master key wrapped under the backup password and under the recovery key, never
// the key itself. Nothing in the manifest is authenticated: readers check what they use.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "storage/backup/backup_crypto.hpp"
#include "storage/backup/backup_error.hpp"

namespace rv::storage {

inline constexpr std::string_view kBackupMagic1 = "RVBAK1";
inline constexpr std::string_view kBackupMagic2 = "RVBAK2";
// The largest database written as a compressed image; it bounds what a reader allocates.
inline constexpr std::uint64_t kLargestImageBytes = std::uint64_t{1} << 30;

struct Manifest {
  std::uint32_t format = 2;  // the digit of the magic
  std::int64_t created_at = 0;  // UTC ms of the run; also names the file
  std::string app_version;
  std::int64_t schema_version = 0;
  std::string shop_name;
  std::string payload_sha256;  // 64 lower-case hex digits of the payload as stored
  std::uint64_t payload_len = 0;
  std::uint64_t plain_len = 0;  // RVBAK2: the image before compression; RVBAK1: 0
  Kdf kdf;
  std::string salt_pw;
  std::string wrapped_pw;
  std::string salt_rk;
  std::string wrapped_rk;
  bool operator==(const Manifest&) const = default;
};

// Compact JSON, the thirteen keys in field order.
BackupOr<std::string> write_manifest_json(const Manifest& manifest);  // Json on failure
// One JSON object with all thirteen keys of their types and widths (unknown keys ignored, no
// key twice, in "kdf" neither); anything else NotBackupFile.
BackupOr<Manifest> read_manifest_json(std::string_view text);

// "Rivano-{local %Y%m%d-%H%M%S}.rvbak": two runs in one second get the same name.
std::string make_backup_file_name(std::int64_t created_at_ms);
// The name while it is written or copied: the extension "rvbak" becomes "tqbak.part".
std::filesystem::path part_path_for(const std::filesystem::path& backup_path);
// The part file of a backup run: "Rivano-{local time}.{12 random hex}.tqbak.part", so two runs
// never write one file.
std::filesystem::path make_part_path(const std::filesystem::path& backup_path);
// A backup run's own temporary file (image, payload): "<folder>/.tqbak-{12 random hex}.part".
std::filesystem::path make_run_temp_path(const std::filesystem::path& folder);
// Whether a file name is one that only a backup run, a copy or a restore makes for the time it
// works: the part files (of make_part_path and part_path_for), the temporary databases of
// make_run_temp_path and make_temp_backup_path, and their "-journal", "-wal" and "-shm" files.
bool is_run_file_name(std::string_view name);
// Removes what a killed run, copy or restore left in the folder: the plain files whose names
// pass is_run_file_name, nothing else. Call only while the folder's lock is held
// (run_lock.hpp), so that no running one's file goes.
void remove_stale_run_files(const std::filesystem::path& folder);
// "<folder>/.rvbak-{12 random hex}.tmp": not reserved, only unlikely to be taken.
std::filesystem::path make_temp_backup_path(const std::filesystem::path& folder);
// Removes the database file and its "-wal" and "-shm" files; failures are ignored.
void remove_wal_files(const std::filesystem::path& db_path);

struct BackupFileContents {
  Manifest manifest;
  std::vector<std::uint8_t> payload;  // every byte after the second line feed
};

// The magic and manifest lines only, checked as read_backup_header checks them (the payload's
// length against the file's size included, its checksum not); `payload_offset` is where the
// payload begins.
struct BackupHeader {
  Manifest manifest;
  std::uint64_t payload_offset = 0;
};
BackupOr<BackupHeader> read_backup_manifest(const std::filesystem::path& path);

// Reads the whole file. Io when it cannot be read or a header line is not UTF-8;
// NotBackupFile for a wrong magic, a manifest that does not read, a format that differs from
// the magic, or header lines too long for any backup; Damaged "checksum mismatch" when the
// payload's length or SHA-256 differs from the manifest's.
BackupOr<BackupFileContents> read_backup_header(const std::filesystem::path& path);

}  // namespace rv::storage
