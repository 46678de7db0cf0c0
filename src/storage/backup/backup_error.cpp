/*
 * Turns a BackupError into the text shown to the user. Kinds with details of their own add `text`,
 * while storage and crypto errors are passed to their own describers.
 */
#include "storage/backup/backup_error.hpp"

#include <fmt/core.h>

namespace rv::storage {

std::string describe_backup_error(const BackupError& error) {
  switch (error.kind) {
    case BackupErrorKind::NotBackupFile: return "not a Orvanta Crest backup file";
    case BackupErrorKind::WrongSecret: return "wrong backup password or recovery key";
    case BackupErrorKind::Damaged: return fmt::format("backup file is damaged: {}", error.text);
    case BackupErrorKind::NotSetUp: return "backup is not set up yet";
    case BackupErrorKind::Io: return fmt::format("io: {}", error.text);
    case BackupErrorKind::Storage: return describe_storage_error(error.storage);
    case BackupErrorKind::Crypto: return describe_crypto_error(error.crypto);
    case BackupErrorKind::Json: return fmt::format("json: {}", error.text);
  }
  // Reached only by a value outside the enum, which gives an empty text.
  return {};
}

}  // namespace rv::storage
