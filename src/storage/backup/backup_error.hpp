#pragma once
// The error of the backup subsystem. Only the variant and the display text reach the user.
#include <expected>
#include <string>

#include "storage/crypto_error.hpp"
#include "storage/storage_error.hpp"

namespace rv::storage {

enum class BackupErrorKind { NotBackupFile, WrongSecret, Damaged, NotSetUp, Io, Storage, Crypto, Json };

struct BackupError {
  BackupErrorKind kind = BackupErrorKind::Io;
  std::string text;  // Damaged, Io, Json
  StorageError storage;
  CryptoError crypto;

  static BackupError not_backup_file() { return with(BackupErrorKind::NotBackupFile, {}); }
  static BackupError wrong_secret() { return with(BackupErrorKind::WrongSecret, {}); }
  static BackupError damaged(std::string text) { return with(BackupErrorKind::Damaged, std::move(text)); }
  static BackupError not_set_up() { return with(BackupErrorKind::NotSetUp, {}); }
  static BackupError io(std::string text) { return with(BackupErrorKind::Io, std::move(text)); }
  static BackupError json(std::string text) { return with(BackupErrorKind::Json, std::move(text)); }
  static BackupError from_storage(StorageError error) {
    BackupError e = with(BackupErrorKind::Storage, {});
    e.storage = std::move(error);
    return e;
  }
  static BackupError from_crypto(CryptoError error) {
    BackupError e = with(BackupErrorKind::Crypto, {});
    e.crypto = std::move(error);
    return e;
  }

 private:
  static BackupError with(BackupErrorKind kind, std::string text) {
    BackupError e;
    e.kind = kind;
    e.text = std::move(text);
    return e;
  }
};

// "not a Orvanta Crest backup file", "wrong backup password or recovery key",
// "backup file is damaged: {}", "backup is not set up yet", "io: {}", the storage or crypto
// error's own text, "json: {}".
std::string describe_backup_error(const BackupError& error);

template <class T>
using BackupOr = std::expected<T, BackupError>;

}  // namespace rv::storage
