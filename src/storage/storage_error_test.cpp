/*
 * Checks storage errors from construction to display text. A table pairs each kind with its
 * wording, and two further tests follow a domain error into a storage error, once converted
 * directly and once as the cause of a failed column conversion. The errors are built in memory, so
 * no database is opened.
 */
#include "storage/storage_error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/sqlite.hpp"

namespace rv::storage {
namespace {

TEST(StorageError, EachVariantDisplaysItsText) {
  struct Case {
    StorageError error;
    StorageErrorKind kind;
    std::string text;
  };
  // The first member of each row goes through an implicit conversion or a factory, so the table
  // also checks that each sets the right kind. A new kind needs its own row here; the compiler
  // won't ask for it.
  const std::vector<Case> cases = {
      {SqliteError{SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: sales.bill_no", {}},
       StorageErrorKind::Sqlite, "database: UNIQUE constraint failed: sales.bill_no"},
      {StorageError::wrong_key(), StorageErrorKind::WrongKey,
       "wrong database key or not a Orvanta Crest database"},
      {StorageError::not_found("customers"), StorageErrorKind::NotFound, "not found: customers"},
      {StorageError::conflict(), StorageErrorKind::Conflict,
       "record was changed by someone else; reload and try again"},
      {StorageError::integrity("counter sale:25-26 overflow"), StorageErrorKind::Integrity,
       "integrity check failed: counter sale:25-26 overflow"},
      {StorageError::no_cipher(), StorageErrorKind::NoCipher,
       "database encryption (SQLCipher) is not available in this build"},
      {domain::DomainError::invalid("Amount can't be zero"), StorageErrorKind::Domain,
       "invalid input: Amount can't be zero"},
      {JsonError{"unexpected end of input"}, StorageErrorKind::Json,
       "json: unexpected end of input"},
      {StorageError::backup_image("truncated"), StorageErrorKind::BackupImage,
       "backup image: truncated"},
  };
  for (const Case& c : cases) {
    // Names the failing case, since all cases share the two expectations below.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.error.kind, c.kind);
    EXPECT_EQ(describe_storage_error(c.error), c.text);
  }
}

TEST(StorageError, DomainErrorTravelsUnchanged) {
  // Compiles only while the converting constructor stays implicit, which stores rely on to pass
  // domain errors up.
  StorageError error = domain::DomainError::transition("posted", "open");
  ASSERT_TRUE(error.domain);
  EXPECT_EQ(*error.domain, domain::DomainError::transition("posted", "open"));
}

TEST(StorageError, UnreadableStoredWordIsADatabaseErrorWithItsCause) {
  StorageError error =
      column_conversion_error(5, domain::DomainError::invalid("khata kind refund"));
  // The kind stays Sqlite although domain is filled, so a filled domain alone doesn't mark a
  // Domain error.
  EXPECT_EQ(error.kind, StorageErrorKind::Sqlite);
  ASSERT_TRUE(error.domain);
  EXPECT_EQ(error.domain->text, "khata kind refund");
  const std::string text = describe_storage_error(error);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The rest is checked by fragments, leaving the wording between them free.
  EXPECT_EQ(text.rfind("database: ", 0), 0u) << text;
  EXPECT_NE(text.find("index: 5"), std::string::npos) << text;
  EXPECT_NE(text.find("Text"), std::string::npos) << text;
  EXPECT_NE(text.find("khata kind refund"), std::string::npos) << text;
}

}  // namespace
}  // namespace rv::storage
