/*
 * Pins the two text forms of a DomainError, the sentence for the user and the developer form, with
 * one row for each kind, built through its factory function.
 */
#include "domain/domain_error.hpp"

#include <gtest/gtest.h>

namespace rv::domain {
namespace {

TEST(DomainError, DisplayAndDeveloperTexts) {
  struct Case {
    const char* name;
    DomainError error;
    const char* display;
    const char* debug;
  };
  const Case cases[] = {
      {"invalid id", DomainError::invalid_id(), "invalid id", "InvalidId"},
      {"sentence", DomainError::invalid("HSN code must be 4, 6 or 8 digits"),
       "invalid input: HSN code must be 4, 6 or 8 digits",
       "Invalid(\"HSN code must be 4, 6 or 8 digits\")"},
      {"transition", DomainError::transition("A", "B"), "transition not allowed: A -> B",
       "Transition { from: \"A\", to: \"B\" }"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the streamed name tells which row
  // failed.
  for (const auto& c : cases) {
    EXPECT_EQ(describe_domain_error(c.error), c.display) << c.name;
    EXPECT_EQ(debug_domain_error(c.error), c.debug) << c.name;
  }
}

}  // namespace
}  // namespace rv::domain
