#pragma once
// The sentence of a value the domain refused as invalid; "<accepted>" when it was not refused.
#include <gtest/gtest.h>

#include <string>

#include "domain/domain_error.hpp"

namespace rv::domain {

template <class T>
std::string refusal(const DomainResult<T>& result) {
  if (result) return "<accepted>";
  EXPECT_EQ(result.error().kind, DomainErrorKind::Invalid);
  return result.error().text;
}

}  // namespace rv::domain
