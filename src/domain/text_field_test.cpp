/*
 * Covers the clean-up of free text and the Unicode helpers beneath it. The cases show that white
 * space follows the Unicode definition, that length is counted in code points after cleaning, and
 * that malformed bytes count one by one and are kept rather than replaced.
 */
#include "domain/text_field.hpp"

#include <gtest/gtest.h>

#include "domain/unicode.hpp"

namespace rv::domain {
namespace {

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(CleanTextField, WhiteSpaceBecomesOneSpace) {
  struct Case {
    const char* name;
    // The literals with \x1F are split before the b, because a hex escape takes every hex digit
    // that follows and would swallow it.
    std::string text;
    std::string want;
  } const cases[] = {
      {"runs inside", "Ravi  \t\nKumar", "Ravi Kumar"},
      {"ends", "  Ravi Kumar  ", "Ravi Kumar"},
      {"only white space", " \t\r\n ", ""},
      {"empty", "", ""},
      {"no-break space", "Ravi\u00A0Kumar", "Ravi Kumar"},
      {"vertical tab and form feed", "a\vb\fc", "a b c"},
      {"next line", "a\u0085b", "a b"},
      {"ideographic, line and paragraph separators", "\u3000a\u2028b\u2029c\u202F", "a b c"},
      {"zero width space is not white space", "a\u200Bb", "a\u200Bb"},
      {"information separators are not white space", "a\x1F" "b", "a\x1F" "b"},
      {"devanagari kept", " राम  श्याम ", "राम श्याम"},
  };
  // A refusal turns into "<refused>", which no row expects, so it shows up as an ordinary
  // mismatch.
  for (const auto& c : cases) EXPECT_EQ(clean_text_field(c.text, 200, "Note").value_or("<refused>"), c.want) << c.name;
}

TEST(CleanTextField, LengthInCharactersAfterCleaning) {
  const std::string two_hundred(200, 'r');
  EXPECT_EQ(clean_text_field(two_hundred, 200, "Reason").value_or("<refused>"), two_hundred);
  const auto too_long = clean_text_field(two_hundred + "r", 200, "Reason");
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), DomainError::invalid("Reason is too long (max 200)"));

  // 120 Devanagari letters are 360 bytes but 120 characters.
  const std::string devanagari = repeat("क", 120);
  EXPECT_TRUE(clean_text_field(devanagari, 120, "Name"));
  EXPECT_EQ(clean_text_field(devanagari + "क", 120, "Name").error(),
            DomainError::invalid("Name is too long (max 120)"));

  // 210 characters go in, but only the 150 left after trimming count against the limit.
  const std::string padded = std::string(30, ' ') + std::string(150, 'x') + std::string(30, '\n');
  EXPECT_EQ(clean_text_field(padded, 150, "Note").value_or("<refused>"), std::string(150, 'x'));

  EXPECT_EQ(clean_text_field("ab", 0, "Doctor's name").error(),
            DomainError::invalid("Doctor's name is too long (max 0)"));
  // White space alone cleans to nothing, so it passes even a limit of 0.
  EXPECT_TRUE(clean_text_field("   ", 0, "Doctor's name"));
}

TEST(CleanTextField, MalformedBytesAreKeptAndCounted) {
  // A stray byte from a mis-encoded import is one character; nothing is dropped.
  EXPECT_EQ(clean_text_field("a\xFF  b", 10, "Note").value_or("<refused>"), "a\xFF b");
  // An overlong form isn't decoded as one character: its three bytes count as three and exceed the
  // limit of 2.
  EXPECT_FALSE(clean_text_field("\xE0\x80\x80", 2, "Note"));
  // A truncated sequence does not swallow the space after it.
  EXPECT_EQ(clean_text_field("\xE0\xA4 x", 10, "Note").value_or("<refused>"), "\xE0\xA4 x");
}

TEST(Unicode, DecodeAndTrim) {
  EXPECT_EQ(count_code_points("aé क😀"), 5u);
  EXPECT_EQ(count_code_points("\xC0\x80"), 2u);      // overlong form: two stray bytes
  EXPECT_EQ(count_code_points("\xED\xA0\x80"), 3u);  // a UTF-16 surrogate is not UTF-8
  // This would encode a value above U+10FFFF, so each byte counts separately.
  EXPECT_EQ(count_code_points("\xF4\x90\x80\x80"), 4u);
  EXPECT_EQ(decode_utf8_at("😀", 0).value, U'\U0001F600');
  EXPECT_EQ(trim_unicode("\u00A0\t x y \u3000"), "x y");
  EXPECT_EQ(trim_unicode(" \u2029 "), "");
  EXPECT_EQ(lower_for_ascii_rules("ABC\u212A\u0130é"), "abck" "i\u0307" "é");
}

}  // namespace
}  // namespace rv::domain
