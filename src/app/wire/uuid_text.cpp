#include "app/wire/uuid_text.hpp"

#include <array>
#include <cstddef>
#include <optional>

#include <fmt/core.h>

#include "domain/unicode.hpp"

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

// 32 hex digits, lower-cased, or none.
std::optional<std::string> simple_digits(std::string_view text) {
  if (text.size() != 32) return std::nullopt;
  std::string digits;
  digits.reserve(32);
  for (char c : text) {
    int v = hex_value(c);
    if (v < 0) return std::nullopt;
    digits.push_back("0123456789abcdef"[v]);
  }
  return digits;
}

std::optional<std::string> hyphenated_digits(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::string digits;
  digits.reserve(32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    int v = hex_value(text[i]);
    if (v < 0) return std::nullopt;
    digits.push_back("0123456789abcdef"[v]);
  }
  return digits;
}

// Why the text is no UUID, in the words of the usual UUID parser.
std::string describe_fault(std::string_view input) {
  std::string_view body = input;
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
      if (cp.value == 0xFFFD && cp.size == 1) return "non-UTF8 input";
      return fmt::format(
          "invalid character: expected an optional prefix of `urn:uuid:` followed by "
          "[0-9a-fA-F-], found `{}` at {}",
          body.substr(i, cp.size), i + offset + 1);
    }
    char c = body[i];
    if (c == '-') {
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

std::expected<std::string, std::string> parse_uuid_text(std::string_view text) {
  std::optional<std::string> digits;
  switch (text.size()) {
    case 32: digits = simple_digits(text); break;
    case 36: digits = hyphenated_digits(text); break;
    case 38:
      if (text.front() == '{' && text.back() == '}') digits = hyphenated_digits(text.substr(1, 36));
      break;
    case 45:
      if (has_urn_prefix(text)) digits = hyphenated_digits(text.substr(kUrnPrefix.size()));
      break;
    default: break;
  }
  if (!digits) return std::unexpected(describe_fault(text));
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) out.push_back('-');
    out.push_back((*digits)[i]);
  }
  return out;
}

}  // namespace rv::app::wire
