/*
 * Runs the domain's text cleaning and turns its refusal into an AppError through
 * domain_error_bare, so callers get the cleaned string or an error.
 */
#include "app/frame/text_input.hpp"

#include "domain/text_field.hpp"

namespace rv::app {

AppResult<std::string> clean_text_input(std::string_view text, std::size_t max_chars,
                                        std::string_view label) {
  auto cleaned = domain::clean_text_field(text, max_chars, label);
  if (!cleaned) return std::unexpected(domain_error_bare(cleaned.error()));
  return std::move(*cleaned);
}

}  // namespace rv::app
