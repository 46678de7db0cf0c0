#include "domain/unicode.hpp"

#include <gtest/gtest.h>

#include <string>

namespace rv::domain {
namespace {

TEST(IsLetterOrDigit, AnyScriptButNoPunctuation) {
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
  };
  for (const auto& c : cases) EXPECT_EQ(is_letter_or_digit(c.c), c.want) << c.name;
}

TEST(AppendLower, FullLowerCaseAsUtf8) {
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
    std::string out;
    append_lower(out, c.c);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

}  // namespace
}  // namespace rv::domain
