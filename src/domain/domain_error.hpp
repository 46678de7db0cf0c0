#pragma once
// The one error of the domain rules: a sentence for the user, never a cause from below.
#include <expected>
#include <string>

namespace rv::domain {

enum class DomainErrorKind { InvalidId, Invalid, Transition };

struct DomainError {
  DomainErrorKind kind = DomainErrorKind::Invalid;
  std::string text;  // Invalid: the sentence; Transition: the `from` state
  std::string to;    // Transition only

  static DomainError invalid_id() { return {DomainErrorKind::InvalidId, {}, {}}; }
  static DomainError invalid(std::string text) {
    return {DomainErrorKind::Invalid, std::move(text), {}};
  }
  static DomainError transition(std::string from, std::string to) {
    return {DomainErrorKind::Transition, std::move(from), std::move(to)};
  }
  bool operator==(const DomainError&) const = default;
};

// "invalid id", "invalid input: {}", "transition not allowed: {} -> {}".
std::string describe_domain_error(const DomainError& error);
// Developer form for diagnostics: Invalid("text"), Transition { from: "a", to: "b" }.
std::string debug_domain_error(const DomainError& error);

template <class T>
using DomainResult = std::expected<T, DomainError>;

}  // namespace rv::domain
