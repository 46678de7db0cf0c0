/*
 * Turns a storage error into one display line by switching on its kind: some kinds prefix the text
 * they carry, others return a fixed sentence, and a domain error is worded by the domain layer.
 */
#include "storage/storage_error.hpp"

#include <fmt/core.h>

namespace rv::storage {

std::string describe_storage_error(const StorageError& error) {
  switch (error.kind) {
    case StorageErrorKind::Sqlite: return fmt::format("database: {}", error.text);
    case StorageErrorKind::WrongKey: return "wrong database key or not a Orvanta Crest database";
    case StorageErrorKind::NotFound: return fmt::format("not found: {}", error.text);
    case StorageErrorKind::Conflict:
      return "record was changed by someone else; reload and try again";
    case StorageErrorKind::Integrity: return fmt::format("integrity check failed: {}", error.text);
    case StorageErrorKind::NoCipher:
      return "database encryption (SQLCipher) is not available in this build";
    case StorageErrorKind::Domain:
      // The domain member is optional whatever the kind, so a Domain error without one gives an
      // empty text instead of dereferencing nothing.
      return error.domain ? domain::describe_domain_error(*error.domain) : std::string{};
    case StorageErrorKind::Json: return fmt::format("json: {}", error.text);
    case StorageErrorKind::BackupImage: return fmt::format("backup image: {}", error.text);
  }
  // Reached only by a kind value outside the enumeration, as each enumerator returns above.
  return {};
}

}  // namespace rv::storage
