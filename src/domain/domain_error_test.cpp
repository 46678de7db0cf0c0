#include "domain/domain_error.hpp"

#include <gtest/gtest.h>

namespace rv::domain {
namespace {

TEST(DomainError, DisplayTexts) {
  struct Case {
    const char* name;
    DomainError error;
    const char* display;
  };
  const Case cases[] = {
      {"invalid id", DomainError::invalid_id(), "invalid id"},
      {"amount", DomainError::invalid_amount("too big"), "invalid amount: too big"},
      {"sentence", DomainError::invalid("HSN code must be 4, 6 or 8 digits"),
       "invalid input: HSN code must be 4, 6 or 8 digits"},
      {"transition", DomainError::transition("A", "B"), "transition not allowed: A -> B"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_domain_error(c.error), c.display) << c.name;
}

}  // namespace
}  // namespace rv::domain
