#pragma once
// How a failure of the backup subsystem reaches the user. Only the variant and the display
// text matter: a bad file or a wrong secret is something the user can correct (Validation);
// everything else is a fault (Internal). Even a StorageError inside a backup error keeps its
// raw display text: map_storage_error is not applied to it.
#include <concepts>
#include <cstdint>
#include <string>
#include <system_error>

#include "app/frame/app_error.hpp"

namespace rv::app {

enum class BackupErrorVariant : std::uint8_t {
  NotBackupFile, WrongSecret, Damaged, NotSetUp, Io, Storage, Crypto, Json
};

AppError map_backup_error(BackupErrorVariant variant, std::string display_text);

// A backup error value whose `kind` enumerators carry the variant names above and whose
// display text is describe_backup_error(error) (found by argument-dependent lookup).
template <class E>
  requires requires(const E& e) {
    { describe_backup_error(e) } -> std::convertible_to<std::string>;
    e.kind;
  }
AppError map_backup_error(const E& error) {
  using K = decltype(error.kind);
  const bool user_can_fix =
      error.kind == K::NotBackupFile || error.kind == K::WrongSecret || error.kind == K::Damaged;
  return user_can_fix ? AppError::validation(describe_backup_error(error))
                      : AppError::internal(describe_backup_error(error));
}

// The I/O variant's answer, "io: {}" with the operating system's text; start-up uses it for a
// restore swap that fails.
AppError backup_io_error(const std::error_code& error);

}  // namespace rv::app
