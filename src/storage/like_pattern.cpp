/*
 * Escapes in a single pass, so added backslashes are not escaped again: 5%_ becomes 5\%\_.
 */
#include "storage/like_pattern.hpp"

namespace rv::storage {

std::string escape_like(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '%' || c == '_') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace rv::storage
