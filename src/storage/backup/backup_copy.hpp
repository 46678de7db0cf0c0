#pragma once
// A finished backup copied to a pendrive or a chosen folder and proved readable there.
#include <filesystem>
#include <string_view>

#include "storage/backup/backup_error.hpp"
#include "storage/backup/backup_writer.hpp"

namespace rv::storage {

// Creates the target folder (0700; Io), copies the file a megabyte at a time into the part
// file "<name>.tqbak.part" (0600) there, syncs it, renames it to the backup's own name and
// syncs the folder (Io for each). Then the copy is verified with the master key decoded from
// `bmk` (NotSetUp unchanged, the copy left unverified), its scratch files beside the source: a
// copy that does not verify is deleted and answers the verification's error. A copy that
// failed part-way leaves only its part file, which is never listed as a backup.
BackupOr<BackupResult> copy_backup_to_folder(const std::filesystem::path& source,
                                             const std::filesystem::path& target_folder,
                                             std::string_view bmk);

}  // namespace rv::storage
