/*
 * Compares whole phrases with expected text, since spacing and the joining words matter as much as
 * the numbers. The amounts cover zero rupees, zero groups in the middle, negative values and crore
 * counts large enough to need lakhs and thousands of their own, up to both ends of the integer
 * types.
 */
#include "domain/words.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace rv::domain {
namespace {

TEST(AmountInWords, IndianNumbering) {
  // Digit separators follow Indian grouping with the paise as the last two digits: 1'10'00'000'00
  // is 1,10,00,000 rupees and no paise. The smallest and largest amounts differ by one in
  // magnitude, which shows as eight paise against seven.
  struct Case {
    Paise amount;
    const char* want;
  } const cases[] = {
      {0, "Rupees Zero Only"},
      {5, "Rupees Zero and Five Paise Only"},
      {99, "Rupees Zero and Ninety Nine Paise Only"},
      {100, "Rupees One Only"},
      {150050, "Rupees One Thousand Five Hundred and Fifty Paise Only"},
      {101000, "Rupees One Thousand Ten Only"},
      {10000000, "Rupees One Lakh Only"},
      {123456789'50, "Rupees Twelve Crore Thirty Four Lakh Fifty Six Thousand Seven Hundred "
                     "Eighty Nine and Fifty Paise Only"},
      {1'00'00'00'000'00, "Rupees One Hundred Crore Only"},
      {-100, "Minus Rupees One Only"},
      {-21, "Minus Rupees Zero and Twenty One Paise Only"},
      {1'10'00'000'00, "Rupees One Crore Ten Lakh Only"},
      {1000'00'00'000'00, "Rupees One Thousand Crore Only"},
      {1'00'000'00'00'000'00, "Rupees One Lakh Crore Only"},
      {99'99'999'00, "Rupees Ninety Nine Lakh Ninety Nine Thousand Nine Hundred Ninety Nine Only"},
      {std::numeric_limits<Paise>::min(),
       "Minus Rupees Nine Hundred Twenty Two Crore Thirty Three Lakh Seventy Two Thousand Thirty "
       "Six Crore Eighty Five Lakh Forty Seven Thousand Seven Hundred Fifty Eight and Eight Paise "
       "Only"},
      {std::numeric_limits<Paise>::max(),
       "Rupees Nine Hundred Twenty Two Crore Thirty Three Lakh Seventy Two Thousand Thirty "
       "Six Crore Eighty Five Lakh Forty Seven Thousand Seven Hundred Fifty Eight and Seven Paise "
       "Only"},
  };
  for (const auto& c : cases) EXPECT_EQ(amount_in_words(c.amount), c.want) << c.amount;
}

TEST(NumberInWords, Pieces) {
  // The largest value passes through the crore recursion twice: 1844674407370 crore splits again
  // into 184467 crore and 4407370, which is why "Crore" appears two times.
  struct Case {
    std::uint64_t n;
    const char* want;
  } const cases[] = {
      {0, "Zero"},         {7, "Seven"},          {19, "Nineteen"},
      {20, "Twenty"},      {21, "Twenty One"},    {100, "One Hundred"},
      {101, "One Hundred One"}, {789, "Seven Hundred Eighty Nine"},
      {1000, "One Thousand"},   {100000, "One Lakh"},
      {10000000, "One Crore"},  {10000001, "One Crore One"},
      {std::numeric_limits<std::uint64_t>::max(),
       "One Lakh Eighty Four Thousand Four Hundred Sixty Seven Crore Forty Four Lakh Seven "
       "Thousand Three Hundred Seventy Crore Ninety Five Lakh Fifty One Thousand Six Hundred "
       "Fifteen"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_in_words(c.n), c.want) << c.n;
  // Zero is the empty string here, unlike in number_in_words, so callers test for it before
  // joining.
  EXPECT_EQ(words_under_hundred(0), "");
  EXPECT_EQ(words_under_hundred(90), "Ninety");
  EXPECT_EQ(words_under_hundred(99), "Ninety Nine");
}

}  // namespace
}  // namespace rv::domain
