#include "app/import/text_fold.hpp"

#include "domain/unicode.hpp"

namespace rv::app {

std::string normalize_header_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const domain::CodePoint cp = domain::decode_utf8_at(text, pos);
    pos += cp.size;
    // The counter's search splits and folds its words by the same two rules.
    if (domain::is_letter_or_digit(cp.value)) domain::append_lower(out, cp.value);
  }
  return out;
}

std::string upper_case_full(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const domain::CodePoint cp = domain::decode_utf8_at(text, pos);
    if (cp.value == U'\uFFFD' && cp.size == 1) {
      out.append(text.substr(pos, 1));  // a malformed byte is kept as it is
    } else {
      domain::append_upper(out, cp.value);
    }
    pos += cp.size;
  }
  return out;
}

}  // namespace rv::app
