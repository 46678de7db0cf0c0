/*
 * Pins the kind and exact message that each lower-layer error gets as an AppError, and the JSON
 * built from it. The mapping tests fill tables whose entries are mapped while the table is built,
 * and expect_cases then compares them one by one. Messages are compared whole, so a reworded
 * display text in the storage or domain layer fails here too.
 */
#include "app/base/app_error.hpp"

#include <gtest/gtest.h>

#include "app/base/backup_error_map.hpp"
#include "storage/backup/backup_error.hpp"

namespace rv::app {
namespace {

using domain::DomainError;
using storage::BackupError;
using storage::CryptoError;
using storage::SqliteError;
using storage::StorageError;

// got already holds the mapper's result, so one table can mix several mappers, as the backup cases
// do with map_backup_error and backup_io_error.
struct MappingCase {
  const char* name;
  AppError got;
  ErrorKind kind;
  std::string message;
};

// The trace puts the case's name into a failure message, and EXPECT rather than ASSERT lets the
// remaining cases run after one fails.
void expect_cases(const std::vector<MappingCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got.kind, c.kind);
    EXPECT_EQ(c.got.message, c.message);
  }
}

TEST(AppError, StorageErrorsMapToKindAndMessage) {
  // The engine's text decides the first three cases, not its number: "UNIQUE" in capitals gives
  // the friendly sentence, while "unique-ish trouble" stays Internal behind "database: ".
  // SqliteError, DomainError and JsonError are passed directly and become a StorageError of the
  // matching kind. Wrong key, integrity, missing cipher, JSON and backup image have no branch of
  // their own in the mapper, so they share the Internal ending.
  expect_cases({
      {"unique constraint",
       map_storage_error(SqliteError{2067, "UNIQUE constraint failed: medicines.sku", {}}),
       ErrorKind::Validation, "This code or number is already in use"},
      {"unique only in lower case is a fault",
       map_storage_error(SqliteError{19, "unique-ish trouble", {}}), ErrorKind::Internal,
       "database: unique-ish trouble"},
      {"other constraint",
       map_storage_error(SqliteError{19, "NOT NULL constraint failed: sales.id", {}}),
       ErrorKind::Internal, "database: NOT NULL constraint failed: sales.id"},
      {"not found names the thing first", map_storage_error(StorageError::not_found("customer")),
       ErrorKind::NotFound, "customer not found"},
      {"version mismatch", map_storage_error(StorageError::conflict()), ErrorKind::Conflict,
       "record was changed by someone else; reload and try again"},
      {"domain error inside storage is bare",
       map_storage_error(DomainError::invalid("Amount can't be zero")), ErrorKind::Validation,
       "Amount can't be zero"},
      {"wrong key", map_storage_error(StorageError::wrong_key()), ErrorKind::Internal,
       "wrong database key or not a Orvanta Crest database"},
      {"integrity", map_storage_error(StorageError::integrity("counter sale:25-26 overflow")),
       ErrorKind::Internal, "integrity check failed: counter sale:25-26 overflow"},
      {"no cipher", map_storage_error(StorageError::no_cipher()), ErrorKind::Internal,
       "database encryption (SQLCipher) is not available in this build"},
      {"json", map_storage_error(storage::JsonError{"trailing characters"}), ErrorKind::Internal,
       "json: trailing characters"},
      {"backup image", map_storage_error(StorageError::backup_image("short")),
       ErrorKind::Internal, "backup image: short"},
  });
}

TEST(AppError, DomainErrorsBareOrWithDisplayPrefix) {
  // Passed through both mappers below. The bare one returns the sentence itself, the prefixed one
  // the display text that starts with "invalid input: ". An invalid id and a refused transition
  // read the same either way, so their expected texts repeat.
  const auto phone = DomainError::invalid("Phone number doesn't look right — use the 10-digit number");
  expect_cases({
      {"convert: invalid id", domain_error_bare(DomainError::invalid_id()),
       ErrorKind::Validation, "invalid id"},
      {"convert: invalid", domain_error_bare(phone), ErrorKind::Validation,
       "Phone number doesn't look right — use the 10-digit number"},
      {"convert: transition", domain_error_bare(DomainError::transition("ready", "queue")),
       ErrorKind::Validation, "transition not allowed: ready -> queue"},
      {"map: invalid id", domain_error_prefixed(DomainError::invalid_id()), ErrorKind::Validation,
       "invalid id"},
      {"map: invalid", domain_error_prefixed(phone), ErrorKind::Validation,
       "invalid input: Phone number doesn't look right — use the 10-digit number"},
      {"map: transition", domain_error_prefixed(DomainError::transition("ready", "queue")),
       ErrorKind::Validation, "transition not allowed: ready -> queue"},
  });
}

TEST(AppError, BackupErrorsUserCorrectableOrInternal) {
  // The first three are about the file or secret the user chose, so they are Validation; the
  // others are Internal. The same storage error reads differently by route: not_found("sales") is
  // "not found: sales" here, whereas map_storage_error would answer "sales not found" as NotFound.
  // backup_io_error wraps the system's text in a BackupError before mapping it, which is where its
  // "io: " comes from.
  expect_cases({
      {"not a backup", map_backup_error(BackupError::not_backup_file()), ErrorKind::Validation,
       "not a Orvanta Crest backup file"},
      {"wrong secret", map_backup_error(BackupError::wrong_secret()), ErrorKind::Validation,
       "wrong backup password or recovery key"},
      {"damaged", map_backup_error(BackupError::damaged("checksum")), ErrorKind::Validation,
       "backup file is damaged: checksum"},
      {"not set up", map_backup_error(BackupError::not_set_up()), ErrorKind::Internal,
       "backup is not set up yet"},
      {"io", map_backup_error(BackupError::io("No space left on device")), ErrorKind::Internal,
       "io: No space left on device"},
      {"io from the system", backup_io_error(std::make_error_code(std::errc::permission_denied)),
       ErrorKind::Internal, "io: Permission denied"},
      // A storage error inside a backup error keeps its raw text, even a unique failure.
      {"storage stays raw",
       map_backup_error(BackupError::from_storage(SqliteError{2067, "UNIQUE constraint failed: x.y", {}})),
       ErrorKind::Internal, "database: UNIQUE constraint failed: x.y"},
      {"storage not found stays raw",
       map_backup_error(BackupError::from_storage(StorageError::not_found("sales"))),
       ErrorKind::Internal, "not found: sales"},
      {"crypto", map_backup_error(BackupError::from_crypto(CryptoError::decrypt())),
       ErrorKind::Internal, "decryption failed (wrong key or tampered data)"},
      {"json", map_backup_error(BackupError::json("EOF while parsing")), ErrorKind::Internal,
       "json: EOF while parsing"},
  });
}

TEST(AppError, CryptoAndIoErrorsAreInternalWithTheirText) {
  // The last case has no "io: " in front, because io_error_to_internal passes on the system's text
  // alone. That wording comes from the standard library, so another platform may phrase it
  // differently.
  expect_cases({
      {"key store", crypto_error_to_app_error(CryptoError::key_store("no keyring")),
       ErrorKind::Internal, "key store: no keyring"},
      {"hash", crypto_error_to_app_error(CryptoError::hash("memory cost too small")),
       ErrorKind::Internal, "password hashing: memory cost too small"},
      {"bad key", crypto_error_to_app_error(CryptoError::bad_key()), ErrorKind::Internal,
       "invalid key material"},
      {"io", io_error_to_internal(std::make_error_code(std::errc::no_such_file_or_directory)),
       ErrorKind::Internal, "No such file or directory"},
  });
}

TEST(AppError, WireFormHasCodeThenMessage) {
  // The codes and names are spelled out here instead of being taken from kErrorKindCodes; a
  // reordered or misspelled table would otherwise agree with itself. A new kind needs a row here
  // as well.
  const struct {
    ErrorKind kind;
    const char* code;
    const char* name;
  } kinds[] = {
      {ErrorKind::Unauthenticated, "unauthenticated", "Unauthenticated"},
      {ErrorKind::Locked, "locked", "Locked"},
      {ErrorKind::Forbidden, "forbidden", "Forbidden"},
      {ErrorKind::NotFound, "not_found", "NotFound"},
      {ErrorKind::Conflict, "conflict", "Conflict"},
      {ErrorKind::Validation, "validation", "Validation"},
      {ErrorKind::Internal, "internal", "Internal"},
  };
  for (const auto& k : kinds) {
    EXPECT_EQ(error_kind_name(k.kind), k.name);
    // Comparing the whole string also fixes the key order and the absence of spaces. For Locked it
    // is {"code":"locked","message":"x"}.
    EXPECT_EQ(serialize_app_error({"x", k.kind}),
              std::string("{\"code\":\"") + k.code + "\",\"message\":\"x\"}");
  }
  // Non-ASCII stays UTF-8; quotes and control characters are escaped.
  EXPECT_EQ(serialize_app_error(AppError::locked("Screen locked — enter \"it\"\n")),
            "{\"code\":\"locked\",\"message\":\"Screen locked — enter \\\"it\\\"\\n\"}");
  // A stray byte that is not UTF-8 does not stop the answer.
  EXPECT_EQ(serialize_app_error(AppError::internal("bad \xff byte")),
            "{\"code\":\"internal\",\"message\":\"bad \xEF\xBF\xBD byte\"}");
  // Equality covers both message and kind, so this shows that the shorthand and the named
  // constructor give the same error.
  EXPECT_EQ(validation_error("Name is required"), AppError::validation("Name is required"));
}

}  // namespace
}  // namespace rv::app
