#pragma once
// UTF-8 helpers shared by the text rules. Input may be malformed (imported files): a byte
// that does not start a well-formed sequence counts as one code point of its own and is
// kept as it is, so nothing typed is silently lost.
#include <cstddef>
#include <string>
#include <string_view>

namespace rv::domain {

struct CodePoint {
  char32_t value = 0;   // U+FFFD for a malformed byte
  std::size_t size = 0; // bytes it takes in the text, at least 1
};

// Decodes the code point starting at `pos` (pos < text.size()).
CodePoint decode_utf8_at(std::string_view text, std::size_t pos);

// True when no byte of the text is malformed (a real U+FFFD is well-formed).
bool is_valid_utf8(std::string_view text);

// The text with each malformed byte replaced by U+FFFD (file names shown to the user).
std::string utf8_lossy(std::string_view text);

// Code points in the text (a malformed byte counts as one).
std::size_t count_code_points(std::string_view text);

// The Unicode White_Space property: TAB..CR, space, NEL, NBSP, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_unicode_white_space(char32_t c);

// The text without Unicode white space at either end.
std::string_view trim_unicode(std::string_view text);

// Lower-cases the text as far as its ASCII result goes: A-Z become a-z, KELVIN SIGN becomes
// "k" and CAPITAL I WITH DOT ABOVE becomes "i" + COMBINING DOT ABOVE; every other code point
// is kept. These are the only code points whose full Unicode lower case holds an ASCII
// character, so any rule that keeps or accepts only ASCII reads the same result as with a
// full lower-casing.
std::string lower_for_ascii_rules(std::string_view text);

// A letter or digit of any script: the Alphabetic property or a Numeric category (Nd, Nl, No).
bool is_letter_or_digit(char32_t c);

// Appends the code point as UTF-8 (a valid scalar value).
void append_utf8(std::string& out, char32_t c);

// Appends the code point's lower case as UTF-8 (the full mapping: CAPITAL I WITH DOT ABOVE
// becomes two code points); a code point without one is appended unchanged. U+FFFD stands
// for a malformed byte and is appended as U+FFFD.
void append_lower(std::string& out, char32_t c);

// The same for upper case ("ß" becomes "SS").
void append_upper(std::string& out, char32_t c);

}  // namespace rv::domain
