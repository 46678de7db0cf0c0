/*
 * Walks the text once by code point, copying kept characters byte for byte, so malformed bytes
 * pass through unchanged.
 */
#include "domain/text_field.hpp"

#include <fmt/core.h>

#include "domain/unicode.hpp"

namespace rv::domain {

DomainResult<std::string> clean_text_field(std::string_view text, std::size_t max_chars,
                                           std::string_view label) {
  std::string cleaned;
  cleaned.reserve(text.size());
  std::size_t chars = 0;
  // Marks a space that is owed but not yet written. It is added only before another kept
  // character, so white space at either end leaves nothing.
  bool gap = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const CodePoint cp = decode_utf8_at(text, pos);
    if (is_unicode_white_space(cp.value)) {
      gap = !cleaned.empty();
    } else {
      if (gap) {
        cleaned += ' ';
        ++chars;
        gap = false;
      }
      cleaned.append(text.substr(pos, cp.size));
      ++chars;
    }
    pos += cp.size;
  }
  if (chars > max_chars)
    return std::unexpected(
        DomainError::invalid(fmt::format("{} is too long (max {})", label, max_chars)));
  return cleaned;
}

}  // namespace rv::domain
