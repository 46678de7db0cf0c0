/*
 * Applies the length rules for typed text and turns a refusal into an error the user can read.
 */
#include "app/base/text_input.hpp"

#include "domain/text_field.hpp"
#include "domain/unicode.hpp"

namespace rv::app {

AppResult<std::string> clean_text_input(std::string_view text, std::size_t max_chars,
                                        std::string_view label) {
  auto cleaned = domain::clean_text_field(text, max_chars, label);
  if (!cleaned) return std::unexpected(domain_error_bare(cleaned.error()));
  return std::move(*cleaned);
}

AppResult<void> check_search_text(std::string_view q) {
  // Counts code points, not bytes: 100 two-byte letters pass although they take 200 bytes, and 101
  // are refused.
  if (domain::count_code_points(domain::trim_unicode(q)) > kMaxSearchChars) {
    return std::unexpected(validation_error("Search text is too long"));
  }
  return {};
}

}  // namespace rv::app
