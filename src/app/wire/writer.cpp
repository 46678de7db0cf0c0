/*
 * Appends strings and numbers as JSON text to the end of the caller's string, leaving what is
 * already there untouched. The templates in the header end up in these functions for their scalar
 * values.
 */
#include "app/wire/writer.hpp"

#include <charconv>
#include <cmath>

#include <fmt/core.h>

namespace rv::app::wire {

void write_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so UTF-8 bytes from 0x80 up do not turn negative and fall under the 0x20 test.
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Copies the pending run of plain characters in one piece; the next run starts after the
    // escaped one.
    out.append(text.substr(plain_from, i - plain_from));
    plain_from = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(text.substr(plain_from));
  out.push_back('"');
}

void write_int(std::string& out, std::int64_t value) {
  // The longest 64-bit values take 20 characters, sign included; to_chars adds no terminator,
  // hence the end pointer.
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

void write_uint(std::string& out, std::uint64_t value) {
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

void write_number(std::string& out, double value) {
  // JSON has no spelling for these; no value read from JSON can hold one.
  if (!std::isfinite(value)) {
    write_null(out);
    return;
  }
  // Only the new digits may be searched: an earlier "true" in `out` has an "e" and would suppress
  // the ".0".
  std::size_t start = out.size();
  fmt::format_to(std::back_inserter(out), "{}", value);
  if (out.find_first_of(".e", start) == std::string::npos) out += ".0";
}

}  // namespace rv::app::wire
