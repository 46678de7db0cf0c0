/*
 * Turns a DomainError into text, once as a readable sentence and once in a structured form that
 * names the kind. For a transition, the text field holds the state being left.
 */
#include "domain/domain_error.hpp"

#include <fmt/core.h>

namespace rv::domain {

std::string describe_domain_error(const DomainError& error) {
  switch (error.kind) {
    case DomainErrorKind::InvalidId: return "invalid id";
    case DomainErrorKind::Invalid: return fmt::format("invalid input: {}", error.text);
    case DomainErrorKind::Transition:
      return fmt::format("transition not allowed: {} -> {}", error.text, error.to);
  }
  return {};
}

std::string debug_domain_error(const DomainError& error) {
  switch (error.kind) {
    case DomainErrorKind::InvalidId: return "InvalidId";
    case DomainErrorKind::Invalid: return fmt::format("Invalid(\"{}\")", error.text);
    case DomainErrorKind::Transition:
      // Doubled braces print as single ones in fmt.
      return fmt::format("Transition {{ from: \"{}\", to: \"{}\" }}", error.text, error.to);
  }
  return {};
}

}  // namespace rv::domain
