#pragma once
// Free text typed by staff, cleaned for an operation that answers AppError.
#include <cstddef>
#include <string>
#include <string_view>

#include "app/frame/app_error.hpp"

namespace rv::app {

// domain::clean_text_field with its refusal as domain_error_bare ("Label is too long (max
// 80)"), also inside an operation that shows other domain errors behind their kind.
AppResult<std::string> clean_text_input(std::string_view text, std::size_t max_chars,
                                        std::string_view label);

}  // namespace rv::app
