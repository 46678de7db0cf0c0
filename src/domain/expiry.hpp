#pragma once
// Expiry texts as staff copy them from a pack.
#include <string>
#include <string_view>

#include "domain/domain_error.hpp"

namespace rv::domain {

// The date as "%Y-%m-%d". A trimmed text that is already such a date is kept as it is (not
// moved to the month's end). Otherwise month and year separated by "/", "-", "." or a space:
// the month as a number or a word whose first three letters name it in English in any case
// ("aug", "August"), the year as two digits (20xx) or four; the answer is that month's last
// day. The month must be 1-12 and the year 2000-2099. Anything else is bad_expiry_error with
// the trimmed text.
DomainResult<std::string> parse_batch_expiry(std::string_view text);

}  // namespace rv::domain
