/*
 * Copies a finished backup into another folder and accepts the result only once it reads back
 * under the master key. The bytes go to a part file first and get the final name only when synced
 * and closed, so an interrupted copy never carries a backup's name.
 */
#include "storage/backup/backup_copy.hpp"

#include <system_error>

#include "storage/backup/backup_file.hpp"
#include "storage/backup/backup_keys.hpp"
#include "storage/backup/payload_stream.hpp"
#include "storage/durable_file.hpp"
#include "storage/encoding.hpp"

namespace rv::storage {
namespace fs = std::filesystem;

BackupOr<BackupResult> copy_backup_to_folder(const fs::path& source, const fs::path& target_folder,
                                             std::string_view bmk) {
  std::error_code ec;
  if (auto made = create_folders(target_folder, 0700)) return std::unexpected(BackupError::io(made.message()));
  // A path ending in a separator has no file name, and `copy` would then name the target folder.
  if (!source.has_filename()) return std::unexpected(BackupError::not_backup_file());

  const fs::path copy = target_folder / source.filename();
  // Beside the final name, so the rename stays within one file system.
  const fs::path part = part_path_for(copy);
  {
    OutFile out;
    std::error_code failed = OutFile::open(part, 0600, out);
    if (!failed) failed = append_file(out, source);
    if (!failed) failed = out.sync();
    if (!failed) failed = out.close();
    if (!failed) failed = rename_durably(part, copy);
    if (failed) return std::unexpected(BackupError::io(failed.message()));
  }

  auto key = decode_master_key_hex(bmk);
  if (!key) return std::unexpected(key.error());
  // The read-back's scratch goes beside the source, where the run checked for room, not onto
  // the pendrive.
  auto verified = verify_backup_file(copy, *key, folder_of(source));
  // Wiped before the outcome is looked at, so both paths below are covered.
  wipe(*key);
  if (!verified) {
    fs::remove(copy, ec);
    return std::unexpected(verified.error());
  }
  const auto size = fs::file_size(copy, ec);
  if (ec) return std::unexpected(BackupError::io(ec.message()));
  return BackupResult{copy.string(), size, true};
}

}  // namespace rv::storage
