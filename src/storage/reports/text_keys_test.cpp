// The texts are numbered in the order first met, through every growth of the table, and a
// text met again (or looked for) finds its own number.
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "storage/reports/text_keys.hpp"

namespace rv::storage {
namespace {

TEST(TextKeys, NumbersEachTextOnceInTheOrderFirstMet) {
  TextKeys keys;
  EXPECT_FALSE(keys.contains(""));
  constexpr std::size_t kTexts = 5000;  // past several growths of the table
  for (std::size_t n = 0; n < kTexts; ++n) {
    EXPECT_EQ(keys.insert(fmt::format("01900000-0000-7000-8000-{:012}", n)), std::pair(n, true));
  }
  EXPECT_EQ(keys.insert(""), std::pair(kTexts, true));
  for (std::size_t n = 0; n < kTexts; ++n) {
    const std::string text = fmt::format("01900000-0000-7000-8000-{:012}", n);
    ASSERT_EQ(keys.insert(text), std::pair(n, false));
    ASSERT_EQ(keys.find(text), n);
    ASSERT_EQ(keys.text(n), text);
  }
  EXPECT_EQ(keys.find(""), kTexts);
  EXPECT_EQ(keys.size(), kTexts + 1);
  EXPECT_FALSE(keys.contains("01900000-0000-7000-8000-000000005000"));
  EXPECT_FALSE(keys.contains("01900000-0000-7000-8000-00000000000"));  // a prefix of the first

  // Long texts alike but for their last character.
  const std::string long_text(60, 'x');
  std::string other = long_text;
  other.back() = 'y';
  EXPECT_EQ(keys.insert(long_text), std::pair(kTexts + 1, true));
  EXPECT_EQ(keys.insert(other), std::pair(kTexts + 2, true));
  EXPECT_EQ(keys.find(long_text), kTexts + 1);
  EXPECT_EQ(keys.find(other), kTexts + 2);
  EXPECT_FALSE(keys.contains(long_text.substr(0, 59) + "z"));
}

}  // namespace
}  // namespace rv::storage
