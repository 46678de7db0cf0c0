#pragma once
// Free text typed by staff, cleaned for an operation that answers AppError.
#include <cstddef>
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"

namespace rv::app {

// domain::clean_text_field with its refusal as domain_error_bare ("Label is too long (max
// 80)"), also inside an operation that shows other domain errors behind their kind.
AppResult<std::string> clean_text_input(std::string_view text, std::size_t max_chars,
                                        std::string_view label);

// The longest search text: no stored name, number or phone is longer.
inline constexpr std::size_t kMaxSearchChars = 100;

// A list's or picker's search text: no stored name, number or phone is longer than 100
// characters, and a longer text would only strain the matching; Validation "Search text is
// too long" (white space around it not counted).
AppResult<void> check_search_text(std::string_view q);

}  // namespace rv::app
