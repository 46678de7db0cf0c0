/*
 * Checks classification and case mapping one code point at a time, against tables of named cases
 * that cover the ASCII shortcuts, the table lookups and the mappings to several code points. A
 * last test sweeps all scalar values beyond ASCII to prove the assumption that
 * lower_for_ascii_rules rests on, so a change to the lower-case tables that breaks it shows up
 * here.
 */
#include "domain/unicode.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace rv::domain {
namespace {

TEST(IsLetterOrDigit, AnyScriptButNoPunctuation) {
  // Values below U+0080 are answered without the tables, the others by range search. For U+10FFFF
  // no range can start later, so the search runs to the end and the last range must still refuse
  // it.
  struct Case {
    const char* name;
    char32_t c;
    bool want;
  } const cases[] = {
      {"ascii letter", U'a', true},          {"ascii capital", U'Z', true},
      {"ascii digit", U'7', true},           {"accented", U'\u00E9', true},
      {"devanagari letter", U'\u0915', true}, {"devanagari vowel sign", U'\u093F', true},
      {"devanagari digit", U'\u0966', true}, {"vulgar fraction", U'\u00BD', true},
      {"roman numeral", U'\u2163', true},    {"cjk", U'\u4E2D', true},
      {"double quote", U'"', false},         {"star", U'*', false},
      {"hyphen", U'-', false},               {"colon", U':', false},
      {"percent", U'%', false},              {"underscore", U'_', false},
      {"backslash", U'\\', false},           {"space", U' ', false},
      {"no-break space", U'\u00A0', false},  {"replacement", U'\uFFFD', false},
      {"last code point", U'\U0010FFFF', false},
      // Unicode 15: letters, signs inside words and digits of scripts spoken in India.
      {"telugu sign", U'\u0C04', true},     {"kannada sign", U'\u0CF3', true},
      {"nag mundari letter", U'\U0001E4D0', true}, {"nag mundari digit", U'\U0001E4F0', true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_letter_or_digit(c.c), c.want) << c.name;
}

TEST(AppendLower, FullLowerCaseAsUtf8) {
  // U+0100 and U+0101 check both sides of the stride rule: the first is mapped, the second falls
  // between two steps and must come back unchanged.
  struct Case {
    const char* name;
    char32_t c;
    const char* want;
  } const cases[] = {
      {"ascii", U'D', "d"},
      {"already lower", U'd', "d"},
      {"digit", U'5', "5"},
      {"latin-1 capital", U'\u00C9', "\u00E9"},
      {"latin extended, stride 2", U'\u0100', "\u0101"},
      {"between stride-2 capitals", U'\u0101', "\u0101"},
      {"greek", U'\u03A9', "\u03C9"},
      {"cyrillic", U'\u0416', "\u0436"},
      {"kelvin sign", U'\u212A', "k"},
      {"dotted capital i", U'\u0130', "i\u0307"},
      {"devanagari has no case", U'\u0915', "\u0915"},
      {"four-byte", U'\U00010400', "\U00010428"},
  };
  for (const auto& c : cases) {
    // Needs a fresh string for each case, because append_lower adds to whatever is already there.
    std::string out;
    append_lower(out, c.c);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST(AppendUpper, FullUpperCaseAsUtf8) {
  // U+0390 fills all three slots of a special mapping, U+00DF only two, so both full and padded
  // entries are covered.
  struct Case {
    const char* name;
    char32_t c;
    const char* want;
  } const cases[] = {
      {"ascii", U'b', "B"},
      {"digit", U'5', "5"},
      {"sharp s becomes two", U'\u00DF', "SS"},
      {"latin-1 small", U'\u00E9', "\u00C9"},
      {"y with diaeresis leaves latin-1", U'\u00FF', "\u0178"},
      {"dotless i", U'\u0131', "I"},
      {"long s", U'\u017F', "S"},
      {"micro sign", U'\u00B5', "\u039C"},
      {"n preceded by apostrophe", U'\u0149', "\u02BCN"},
      {"greek with three marks", U'\u0390', "\u0399\u0308\u0301"},
      {"ligature ffi", U'\uFB03', "FFI"},
      {"title-case digraph", U'\u01C5', "\u01C4"},
      {"devanagari has no case", U'\u0915', "\u0915"},
      {"four-byte", U'\U00010428', "\U00010400"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_upper(out, c.c);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

// lower_for_ascii_rules lower-cases only what can end in ASCII; that holds while no other code
// point lower-cases to an ASCII character.
TEST(AppendLower, OnlyKelvinAndDottedCapitalILeaveAsciiBeyondAscii) {
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    // Surrogates are not scalar values, which is all that append_utf8 accepts.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string out;
    append_lower(out, c);
    // In UTF-8 the bytes of a multi-byte sequence all have the top bit set, so a clear top bit
    // means an ASCII character in the result.
    const bool ascii = std::ranges::any_of(out, [](char b) { return (b & 0x80) == 0; });
    EXPECT_EQ(ascii, c == U'\u212A' || c == U'\u0130') << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace rv::domain
