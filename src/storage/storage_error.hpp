#pragma once
// The one error of the storage layer. Stores pass database, JSON and domain errors up
// unchanged through the implicit conversions below; the command layer maps it once.
#include <expected>
#include <optional>
#include <string>

#include "domain/domain_error.hpp"

namespace rv::storage {

// An error of the database library: the engine's code and text, or one of our wrapper's
// own (no row where one was required, a column that cannot be converted).
struct SqliteError {
  int code = 0;
  std::string message;
  std::optional<domain::DomainError> cause;  // column conversion: the refused stored value
};

struct JsonError {
  std::string message;
};

enum class StorageErrorKind {
  Sqlite, WrongKey, NotFound, Conflict, Integrity, NoCipher, Domain, Json, BackupImage
};

struct StorageError {
  StorageErrorKind kind = StorageErrorKind::Sqlite;
  std::string text;                           // Sqlite, NotFound, Integrity, Json, BackupImage
  int sqlite_code = 0;                        // Sqlite
  std::optional<domain::DomainError> domain;  // Domain; Sqlite: a conversion cause

  StorageError() = default;
  StorageError(SqliteError e)  // NOLINT: implicit on purpose
      : kind(StorageErrorKind::Sqlite), text(std::move(e.message)), sqlite_code(e.code),
        domain(std::move(e.cause)) {}
  StorageError(JsonError e)  // NOLINT
      : kind(StorageErrorKind::Json), text(std::move(e.message)) {}
  StorageError(domain::DomainError e)  // NOLINT
      : kind(StorageErrorKind::Domain), domain(std::move(e)) {}

  static StorageError wrong_key() { return with(StorageErrorKind::WrongKey, {}); }
  static StorageError not_found(std::string what) {
    return with(StorageErrorKind::NotFound, std::move(what));
  }
  static StorageError conflict() { return with(StorageErrorKind::Conflict, {}); }
  static StorageError integrity(std::string text) {
    return with(StorageErrorKind::Integrity, std::move(text));
  }
  static StorageError no_cipher() { return with(StorageErrorKind::NoCipher, {}); }
  static StorageError backup_image(std::string text) {
    return with(StorageErrorKind::BackupImage, std::move(text));
  }

 private:
  static StorageError with(StorageErrorKind kind, std::string text) {
    StorageError e;
    e.kind = kind;
    e.text = std::move(text);
    return e;
  }
};

// The display text: "database: {}", "not found: {}", "integrity check failed: {}", ...
std::string describe_storage_error(const StorageError& error);

template <class T>
using StorageResult = std::expected<T, StorageError>;

}  // namespace rv::storage
