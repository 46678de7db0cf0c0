#pragma once
// The one error a command answers: a sentence for the user and a kind that tells the front end
// what to do. Lower layers keep their own errors; each is turned into an AppError here, in one
// place, and that choice decides what the user can correct (Validation, NotFound, Conflict)
// and what is a fault (Internal, the only kind written to the log).
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "domain/domain_error.hpp"
#include "storage/crypto_error.hpp"
#include "storage/storage_error.hpp"

namespace rv::app {

enum class ErrorKind : std::uint8_t {
  Unauthenticated, Locked, Forbidden, NotFound, Conflict, Validation, Internal
};

struct AppError {
  std::string message;  // shown to the user unchanged
  ErrorKind kind = ErrorKind::Internal;

  static AppError unauthenticated(std::string m) { return {std::move(m), ErrorKind::Unauthenticated}; }
  static AppError locked(std::string m) { return {std::move(m), ErrorKind::Locked}; }
  static AppError forbidden(std::string m) { return {std::move(m), ErrorKind::Forbidden}; }
  static AppError not_found(std::string m) { return {std::move(m), ErrorKind::NotFound}; }
  static AppError conflict(std::string m) { return {std::move(m), ErrorKind::Conflict}; }
  static AppError validation(std::string m) { return {std::move(m), ErrorKind::Validation}; }
  static AppError internal(std::string m) { return {std::move(m), ErrorKind::Internal}; }

  bool operator==(const AppError&) const = default;
};

template <class T>
using AppResult = std::expected<T, AppError>;

// The kinds' wire codes, in declaration order.
inline constexpr std::array<std::string_view, 7> kErrorKindCodes{
    "unauthenticated", "locked", "forbidden", "not_found", "conflict", "validation", "internal"};

// The name the log shows: "Unauthenticated", …, "Internal".
std::string_view error_kind_name(ErrorKind kind);

// Compact JSON {"code":…,"message":…}, keys in that order.
std::string serialize_app_error(const AppError& error);

// Validation with a copy of the text: the common way to refuse input with a plain sentence.
AppError validation_error(std::string text);

// Sqlite whose engine text holds "UNIQUE" (case-sensitive): Validation "This code or number is
// already in use"; NotFound: NotFound "{} not found"; Conflict: Conflict with the display text;
// Domain: as domain_error_bare; everything else Internal with the display text.
AppError map_storage_error(const storage::StorageError& error);

// A domain error as Validation. Which of the two an operation uses decides what the user
// reads for the same error:
//   domain_error_bare:     the sentence alone ("Phone number doesn't look right — …");
//   domain_error_prefixed: behind its kind ("invalid input: Phone number doesn't look …").
// Both: "invalid id", "transition not allowed: {} -> {}".
AppError domain_error_bare(const domain::DomainError& error);
AppError domain_error_prefixed(const domain::DomainError& error);

// Internal with the error's display text ("key store: {}", "password hashing: {}", …).
AppError crypto_error_to_app_error(const storage::CryptoError& error);

// Internal with the operating system's text of the failure.
AppError io_error_to_internal(const std::error_code& error);

}  // namespace rv::app
