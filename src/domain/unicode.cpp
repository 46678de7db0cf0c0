/*
 * Reads UTF-8 through a single decoder, decode_utf8_at, which reports how many bytes it took, at
 * least one, so loops that step by that size always end. Validation, lossy copying, counting,
 * trimming and ASCII-oriented lower-casing all build on it and so agree on what a malformed byte
 * is. Case mapping works the other way round: it takes one code point, answers ASCII directly,
 * searches sorted tables for the rest and writes the result through append_utf8. No state is kept
 * between calls.
 */
#include "domain/unicode.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "domain/unicode_tables.hpp"

namespace rv::domain {

namespace {

// Takes one byte only, so decoding resumes at the very next one: in E2 82 41 the first two bytes
// are each malformed and the "A" survives.
constexpr CodePoint kMalformed{U'\uFFFD', 1};

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

CodePoint decode_utf8_at(std::string_view text, std::size_t pos) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  // Compared with the sequence length before anything past b0 is read, since string_view indexing
  // does not check bounds.
  const std::size_t left = text.size() - pos;
  const unsigned char b0 = at(0);
  if (b0 < 0x80) return {b0, 1};
  // C0 and C1 could only start overlong forms of ASCII, so they end as malformed. C3 A9 gives
  // (0x03 << 6) | 0x29 = U+00E9.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (left < 2 || !is_continuation(at(1))) return kMalformed;
    return {static_cast<char32_t>(((b0 & 0x1F) << 6) | (at(1) & 0x3F)), 2};
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (left < 3) return kMalformed;
    const unsigned char b1 = at(1);
    // Overlong forms and UTF-16 surrogates are not well-formed.
    const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
    // ED A0 80 would be the surrogate U+D800, so after ED the second byte stops at 9F.
    const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
    if (b1 < lo || b1 > hi || !is_continuation(at(2))) return kMalformed;
    return {static_cast<char32_t>(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (at(2) & 0x3F)), 3};
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (left < 4) return kMalformed;
    const unsigned char b1 = at(1);
    // After F0 a second byte below 90 would encode a value under U+10000; after F4 one above 8F
    // would pass U+10FFFF.
    const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
    if (b1 < lo || b1 > hi || !is_continuation(at(2)) || !is_continuation(at(3)))
      return kMalformed;
    return {static_cast<char32_t>(((b0 & 0x07) << 18) | ((b1 & 0x3F) << 12) |
                                  ((at(2) & 0x3F) << 6) | (at(3) & 0x3F)),
            4};
  }
  // Reached by stray continuation bytes, C0, C1 and F5 to FF.
  return kMalformed;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const CodePoint cp = decode_utf8_at(text, pos);
    // A malformed byte decodes as U+FFFD of size 1; a real U+FFFD takes three bytes.
    if (cp.value == U'\uFFFD' && cp.size == 1) return false;
    pos += cp.size;
  }
  return true;
}

std::string utf8_lossy(std::string_view text) {
  std::string out;
  // Only a first estimate: each malformed byte grows from one byte to three.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const CodePoint cp = decode_utf8_at(text, pos);
    if (cp.value == U'\uFFFD' && cp.size == 1) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.substr(pos, cp.size));
    }
    pos += cp.size;
  }
  return out;
}

std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += decode_utf8_at(text, pos).size) ++count;
  return count;
}

bool is_unicode_white_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000:
      return true;
    default:
      // U+200B, zero width space, lies just past this range and is not white space.
      return c >= 0x2000 && c <= 0x200A;
  }
}

// The result is a view into the caller's bytes, valid only as long as they are. Text of nothing
// but white space gives an empty view.
std::string_view trim_unicode(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const CodePoint cp = decode_utf8_at(text, begin);
    if (!is_unicode_white_space(cp.value)) break;
    begin += cp.size;
  }
  // Scan forward so that malformed bytes are judged exactly as they are from the front.
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < text.size();) {
    const CodePoint cp = decode_utf8_at(text, pos);
    pos += cp.size;
    // Moves only past code points that are not white space, so inner spaces stay: " a b " ends
    // with begin 1 and end 4, giving "a b".
    if (!is_unicode_white_space(cp.value)) end = pos;
  }
  return text.substr(begin, end - begin);
}

std::string lower_for_ascii_rules(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const CodePoint cp = decode_utf8_at(text, pos);
    if (cp.value == U'\u212A') {
      out += 'k';
    } else if (cp.value == U'\u0130') {
      out += "i\xCC\x87";
    } else if (cp.size == 1 && cp.value >= 'A' && cp.value <= 'Z') {
      out += static_cast<char>(cp.value - 'A' + 'a');
    } else {
      // Copies the original bytes instead of encoding the value again, which keeps malformed bytes
      // as they were.
      out.append(text.substr(pos, cp.size));
    }
    pos += cp.size;
  }
  return out;
}

bool is_letter_or_digit(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  const auto& ranges = unicode_tables::kLettersAndDigits;
  // Finds the first range that starts after c; as the ranges are sorted and disjoint, only the one
  // before it can hold c.
  auto after = std::upper_bound(ranges.begin(), ranges.end(), c,
                                [](char32_t v, const unicode_tables::CodeRange& r) { return v < r.first; });
  return after != ranges.begin() && c <= std::prev(after)->last;
}

namespace {

template <std::size_t Runs, std::size_t Specials>
void append_mapped(std::string& out, char32_t c,
                   const std::array<unicode_tables::CaseRun, Runs>& runs,
                   const std::array<unicode_tables::CaseSpecial, Specials>& specials) {
  auto special =
      std::lower_bound(specials.begin(), specials.end(), c,
                       [](const unicode_tables::CaseSpecial& s, char32_t v) { return s.from < v; });
  // Mappings to several code points are tried first and end the lookup; zeros in the array are
  // unused slots.
  if (special != specials.end() && special->from == c) {
    for (const char32_t m : special->to) {
      if (m != 0) append_utf8(out, m);
    }
    return;
  }
  auto after =
      std::upper_bound(runs.begin(), runs.end(), c,
                       [](char32_t v, const unicode_tables::CaseRun& r) { return v < r.first; });
  if (after != runs.begin()) {
    const auto& run = *std::prev(after);
    // In a stride-2 run from U+0100, U+0101 leaves remainder 1 and stays as it is.
    if (c <= run.last && (c - run.first) % static_cast<char32_t>(run.stride) == 0) {
      // Summed in a signed type because delta may be negative.
      c = static_cast<char32_t>(static_cast<std::int64_t>(c) + run.delta);
    }
  }
  append_utf8(out, c);
}

}  // namespace

void append_lower(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return;
  }
  append_mapped(out, c, unicode_tables::kLowerRuns, unicode_tables::kLowerSpecials);
}

void append_upper(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    return;
  }
  append_mapped(out, c, unicode_tables::kUpperRuns, unicode_tables::kUpperSpecials);
}

// Does not check c, so the caller must rule out surrogates and values above U+10FFFF. U+20AC
// becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace rv::domain
