#pragma once
// Amounts in words in the Indian numbering system (crore, lakh, thousand, hundred), as printed
// on bills, receipts and vouchers.
#include <cstdint>
#include <string>

#include "domain/money.hpp"

namespace rv::domain {

// "Rupees {} Only" or "Rupees {} and {} Paise Only", "Minus " in front of a negative amount.
// Exact for every int64 value.
std::string amount_in_words(Paise amount);

// "Zero" for 0; the crore count is itself written in full ("One Hundred Crore").
std::string number_in_words(std::uint64_t n);

// n below 100 (only n % 100 is read); "" for 0, "Twenty One" without a hyphen.
std::string words_under_hundred(std::uint64_t n);

}  // namespace rv::domain
