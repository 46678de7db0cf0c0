/*
 * Encodes text byte by byte, copying the bytes that the given marks allow and escaping the rest.
 */
#include "app/links/percent_encode.hpp"

namespace rv::app {

bool is_percent_kept(char c, std::string_view marks) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         marks.find(c) != std::string_view::npos;
}

std::string percent_encode(std::string_view text, std::string_view marks) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) {
    if (is_percent_kept(c, marks)) {
      out.push_back(c);
      continue;
    }
    // char may be signed; as unsigned, the byte 0xE2 splits into 14 and 2 and gives %E2.
    const auto byte = static_cast<unsigned char>(c);
    out.push_back('%');
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0F]);
  }
  return out;
}

}  // namespace rv::app
