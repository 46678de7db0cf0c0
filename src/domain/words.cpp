/*
 * Spells an amount in paise as rupees and paise in words. amount_in_words splits off the sign and
 * the paise, number_in_words peels crore, lakh, thousand and hundred from the rupees, and
 * words_under_hundred spells the two-digit pieces. Groups that are zero are skipped, so they leave
 * neither a word nor a double space.
 */
#include "domain/words.hpp"

#include <fmt/core.h>

#include <array>
#include <string_view>

namespace rv::domain {

namespace {

constexpr std::array<std::string_view, 20> kOnes{
    "",        "One",     "Two",       "Three",    "Four",     "Five",    "Six",
    "Seven",   "Eight",   "Nine",      "Ten",      "Eleven",   "Twelve",  "Thirteen",
    "Fourteen", "Fifteen", "Sixteen",  "Seventeen", "Eighteen", "Nineteen"};
// The first two slots are padding that lets n / 10 index directly; numbers below 20 come from
// kOnes.
constexpr std::array<std::string_view, 10> kTens{
    "", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

constexpr std::uint64_t kCrore = 10'000'000;
constexpr std::uint64_t kLakh = 100'000;

void append_part(std::string& out, std::string_view part) {
  if (!out.empty()) out += ' ';
  out += part;
}

}  // namespace

std::string words_under_hundred(std::uint64_t n) {
  // Keeps both table indexes in range whatever the caller passes.
  n %= 100;
  if (n < 20) return std::string(kOnes[n]);
  std::string out(kTens[n / 10]);
  if (n % 10 != 0) {
    out += ' ';
    out += kOnes[n % 10];
  }
  return out;
}

std::string number_in_words(std::uint64_t n) {
  if (n == 0) return "Zero";
  std::string out;
  // The crore count can itself exceed a crore, hence the recursion; it ends because each call
  // divides by ten million.
  if (n >= kCrore) append_part(out, number_in_words(n / kCrore) + " Crore");
  std::uint64_t rest = n % kCrore;
  // What is left is below one crore, so the lakh count is at most 99.
  if (rest >= kLakh) append_part(out, words_under_hundred(rest / kLakh) + " Lakh");
  rest %= kLakh;
  if (rest >= 1000) append_part(out, words_under_hundred(rest / 1000) + " Thousand");
  rest %= 1000;
  if (rest >= 100) {
    append_part(out, std::string(kOnes[rest / 100]) + " Hundred");
    if (rest % 100 != 0) append_part(out, words_under_hundred(rest % 100));
  } else if (rest != 0) {
    append_part(out, words_under_hundred(rest));
  }
  return out;
}

std::string amount_in_words(Paise amount) {
  // Unsigned magnitude: the most negative amount has no positive counterpart in int64.
  const std::uint64_t magnitude =
      amount < 0 ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  const std::string_view prefix = amount < 0 ? "Minus " : "";
  const std::uint64_t rupees = magnitude / 100;
  const std::uint64_t paise = magnitude % 100;
  if (paise == 0) return fmt::format("{}Rupees {} Only", prefix, number_in_words(rupees));
  return fmt::format("{}Rupees {} and {} Paise Only", prefix, number_in_words(rupees),
                     words_under_hundred(paise));
}

}  // namespace rv::domain
