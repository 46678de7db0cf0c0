/*
 * Turns the errors of the lower layers into the AppError a command answers, and writes that error
 * as JSON. The mappers that switch on a kind pick out what the user can correct and let the rest
 * end as Internal with its display text. They build on each other: a domain error inside a storage
 * error goes through domain_error_bare, and a backup's I/O failure is wrapped first and then
 * mapped like other backup errors.
 */
#include "app/base/app_error.hpp"

#include <fmt/core.h>

#include "app/base/app_error_wire.hpp"
#include "app/base/backup_error_map.hpp"

namespace rv::app {

namespace {

// Indexed by the enum's value, so the order must follow ErrorKind; a forgotten name would compile
// and read as empty.
constexpr std::array<std::string_view, kErrorKindCodes.size()> kKindNames{
    "Unauthenticated", "Locked", "Forbidden", "NotFound", "Conflict", "Validation", "Internal"};

// An index into the kinds' tables; Internal for a value outside the enumeration.
std::size_t kind_index(ErrorKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  // With 7 codes a value of 9 becomes index 6, which is Internal only while that kind stays last.
  return index < kErrorKindCodes.size() ? index : kErrorKindCodes.size() - 1;
}

}  // namespace

std::string_view error_kind_name(ErrorKind kind) { return kKindNames[kind_index(kind)]; }

std::string serialize_app_error(const AppError& error) {
  // Through the error's record, the one writer of {code, message}: the message is outside
  // text (file names, engine texts), so a stray byte that is not UTF-8 cannot stop the answer.
  std::string out;
  wire::write_result(out, error);
  return out;
}

AppError validation_error(std::string text) { return AppError::validation(std::move(text)); }

AppError map_storage_error(const storage::StorageError& error) {
  using storage::StorageErrorKind;
  switch (error.kind) {
    case StorageErrorKind::Sqlite:
      if (error.text.find("UNIQUE") != std::string::npos) {
        return AppError::validation("This code or number is already in use");
      }
      break;
    case StorageErrorKind::NotFound:
      return AppError::not_found(fmt::format("{} not found", error.text));
    case StorageErrorKind::Conflict:
      return AppError::conflict(storage::describe_storage_error(error));
    case StorageErrorKind::Domain:
      // Without a domain part the error leaves the switch and becomes Internal.
      if (error.domain) return domain_error_bare(*error.domain);
      break;
    default: break;
  }
  return AppError::internal(storage::describe_storage_error(error));
}

AppError domain_error_bare(const domain::DomainError& error) {
  using domain::DomainErrorKind;
  switch (error.kind) {
    case DomainErrorKind::Invalid: return AppError::validation(error.text);
    case DomainErrorKind::InvalidId:
    case DomainErrorKind::Transition: break;
  }
  // These kinds carry no "invalid input: " prefix, so bare and prefixed read the same.
  return AppError::validation(domain::describe_domain_error(error));
}

AppError domain_error_prefixed(const domain::DomainError& error) {
  return AppError::validation(domain::describe_domain_error(error));
}

AppError crypto_error_to_app_error(const storage::CryptoError& error) {
  return AppError::internal(storage::describe_crypto_error(error));
}

AppError io_error_to_internal(const std::error_code& error) {
  return AppError::internal(error.message());
}

AppError map_backup_error(const storage::BackupError& error) {
  using storage::BackupErrorKind;
  switch (error.kind) {
    case BackupErrorKind::NotBackupFile:
    case BackupErrorKind::WrongSecret:
    case BackupErrorKind::Damaged: return AppError::validation(storage::describe_backup_error(error));
    // A storage error inside is not passed to map_storage_error, so even a UNIQUE failure stays
    // Internal.
    default: return AppError::internal(storage::describe_backup_error(error));
  }
}

AppError backup_io_error(const std::error_code& error) {
  return map_backup_error(storage::BackupError::io(error.message()));
}

}  // namespace rv::app
