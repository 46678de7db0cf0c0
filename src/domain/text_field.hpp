#pragma once
// The one clean-up of free-text fields typed by staff.
#include <cstddef>
#include <string>
#include <string_view>

#include "domain/domain_error.hpp"

namespace rv::domain {

// Splits at Unicode white space, drops empty pieces, joins with one ASCII space, then checks
// the length in code points. Refusal: Invalid "{label} is too long (max {max_chars})"; the
// frame shows an Invalid's sentence bare as a Validation error. Whether an empty result is
// allowed is the caller's decision.
DomainResult<std::string> clean_text_field(std::string_view text, std::size_t max_chars,
                                           std::string_view label);

}  // namespace rv::domain
