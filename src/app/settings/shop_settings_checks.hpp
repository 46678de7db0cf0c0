#pragma once
// The rules a settings record must meet before it is saved, the statutory details a shop
// must fill in before it bills, and the shared shape tests. All pure: nothing is changed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/settings/shop_settings.hpp"

namespace rv::app {

// 15 bytes: 2 digits, 5 capitals, 4 digits, a capital, a letter or digit, "Z", a letter or
// digit. No check digit and no list of states: callers trim and upper-case before testing.
bool is_valid_gstin(std::string_view text);

// A typed GSTIN as it is checked and stored: trimmed of Unicode white space, the ASCII letters
// a-z upper-cased, every other character unchanged.
std::string tidy_gstin(std::string_view text);

// name@handle: the name 2-256 bytes of ASCII letters, digits, "-", "." or "_"; the handle
// 2-64 bytes of ASCII letters or digits (so no second "@" and no dot).
bool is_valid_upi_id(std::string_view text);

// True at the first text with more than 6 lines (a final line feed opens no line) or, failing
// that, more than 400 characters.
bool has_too_many_lines(std::string_view thermal_header_lines,
                        std::string_view dot_matrix_header_lines,
                        std::string_view header_right_text);

// True at the first text longer than 200 characters (code points, not bytes).
bool has_overlong_footer(std::string_view thermal_footer_text,
                         std::string_view dot_matrix_footer_text, std::string_view bill_footer,
                         std::string_view bill_terms);

// Labels of the blank statutory details, in a fixed order; empty when all are filled.
std::vector<std::string> missing_shop_details(const ShopSettings& settings);

// The sentence of the first of the nineteen steps the record fails, or none. Only the shop
// name is trimmed; every other text is compared exactly as it stands (callers trim and
// upper-case the GSTIN and trim the UPI ID first).
std::optional<std::string_view> first_settings_problem(const ShopSettings& settings);

// The same as a Validation error whose message is the step's sentence.
AppResult<void> validate_shop_settings(const ShopSettings& settings);

}  // namespace rv::app
