/*
 * Turns identifier text into a row id, or into a sentence that says what is wrong with it.
 * parse_uuid lets storage::parse_row_id decide, and describe_fault runs only after a refusal, so
 * it explains and does not validate. It strips the wrapper, checks the characters, then the number
 * of groups, then their lengths, and reports the first fault it meets.
 */
#include "app/wire/uuid_text.hpp"

#include <array>
#include <cstddef>

#include <fmt/core.h>

#include "domain/unicode.hpp"
#include "storage/identity.hpp"

namespace rv::app::wire {
namespace {

constexpr std::string_view kUrnPrefix = "urn:uuid:";

bool has_urn_prefix(std::string_view text) {
  if (text.size() < kUrnPrefix.size()) return false;
  for (std::size_t i = 0; i < kUrnPrefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kUrnPrefix[i]) return false;
  }
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Why the text is no UUID, in the words of the usual UUID parser.
std::string describe_fault(std::string_view input) {
  std::string_view body = input;
  // Bytes cut off in front of body, added back so that reported positions count from the start of
  // the input.
  std::size_t offset = 0;
  bool simple = true;
  if (input.size() >= 2 && input.front() == '{' && input.back() == '}') {
    body = input.substr(1, input.size() - 2);
    offset = 1;
    simple = false;
  } else if (has_urn_prefix(input)) {
    body = input.substr(kUrnPrefix.size());
    offset = kUrnPrefix.size();
    simple = false;
  }
  std::size_t hyphens = 0;
  std::array<std::size_t, 4> bounds{};
  for (std::size_t i = 0; i < body.size();) {
    domain::CodePoint cp = domain::decode_utf8_at(body, i);
    if (cp.size > 1 || cp.value > 0x7F) {
      // The size tells a broken byte from a real U+FFFD, which takes three bytes in UTF-8 and is
      // quoted below like other characters.
      if (cp.value == 0xFFFD && cp.size == 1) return "non-UTF8 input";
      return fmt::format(
          "invalid character: expected an optional prefix of `urn:uuid:` followed by "
          "[0-9a-fA-F-], found `{}` at {}",
          body.substr(i, cp.size), i + offset + 1);
    }
    char c = body[i];
    if (c == '-') {
      // Hyphens past the fourth are counted but not stored: bounds stays in range and the group
      // count still comes out right.
      if (hyphens < bounds.size()) bounds[hyphens] = i;
      ++hyphens;
    } else if (hex_value(c) < 0) {
      return fmt::format(
          "invalid character: expected an optional prefix of `urn:uuid:` followed by "
          "[0-9a-fA-F-], found `{}` at {}",
          c, i + offset + 1);
    }
    i += cp.size;
  }
  if (hyphens == 0 && simple) {
    return fmt::format("invalid length: expected length 32 for simple format, found {}",
                       input.size());
  }
  if (hyphens != 4) return fmt::format("invalid group count: expected 5, found {}", hyphens + 1);
  constexpr std::array<std::size_t, 5> kStarts{0, 9, 14, 19, 24};
  constexpr std::array<std::size_t, 5> kLengths{8, 4, 4, 4, 12};
  for (std::size_t g = 0; g < 4; ++g) {
    // Each hyphen must sit just before the next group's start. In "0190f3a-45b6c-..." the first is
    // at 7, and 7 + 1 is not 9, so group 0 is reported with 7 digits.
    if (bounds[g] + 1 != kStarts[g + 1]) {
      std::size_t start = g == 0 ? 0 : bounds[g - 1] + 1;
      return fmt::format("invalid group length in group {}: expected {}, found {}", g,
                         kLengths[g], bounds[g] - start);
    }
  }
  std::size_t last = body.size() >= kStarts[4] ? body.size() - kStarts[4] : 0;
  if (last == kLengths[4]) return "failed to parse a UUID";  // right shape in the wrong wrapper
  return fmt::format("invalid group length in group 4: expected 12, found {}", last);
}

}  // namespace

std::expected<storage::RowId, std::string> parse_uuid(std::string_view text) {
  // The row id parser takes the URN prefix in lower case only.
  std::string folded;
  std::string_view forms = text;
  if (text.size() == kUrnPrefix.size() + 36 && has_urn_prefix(text)) {
    folded = std::string(kUrnPrefix).append(text.substr(kUrnPrefix.size()));
    forms = folded;
  }
  if (auto id = storage::parse_row_id(forms)) return *id;
  // Describes the caller's text, not the folded copy, so a quoted character appears as it was
  // sent.
  return std::unexpected(describe_fault(text));
}

}  // namespace rv::app::wire
