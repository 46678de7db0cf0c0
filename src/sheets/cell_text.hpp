#pragma once
// How a stored workbook value becomes the text of its cell, shared by the four formats.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/dates.hpp"

namespace rv::sheets {

// A spreadsheet date serial (1900 system) as a date: days after 1899-12-30, a minute's
// tolerance rounding up to the next day. None below 1 (a time of day), above 2,958,465 or NaN.
std::optional<domain::Date> spreadsheet_serial_date(double serial);

// Integers in decimal digits.
std::string integer_cell_text(std::int64_t value);
// A whole number below 10^15 in magnitude as its digits (10.0 -> "10"); any other value as the
// shortest decimal that reads back to it, never with an exponent (12.5, 0.1).
std::string number_cell_text(double value);
// A date-time serial as "%Y-%m-%d", or empty for a time of day or a serial out of range. A
// workbook in the 1904 date system counts from 1904-01-01, 1462 days later than 1900's.
std::string serial_date_cell_text(double serial, bool date1904);
// An ISO 8601 date-time text: its first ten characters (the date).
std::string iso_date_cell_text(std::string_view text);
// Text trimmed of white space at both ends.
std::string text_cell_text(std::string_view text);
inline std::string bool_cell_text(bool value) { return value ? "true" : "false"; }

// Whether a number format code shows a date or time ("dd/mm/yy", "[h]:mm", "mmm-yy"): it holds
// d, m, y, h or s outside quoted text, escapes, fill/padding pairs and [colour] brackets.
bool is_date_format_code(std::string_view code);
// Whether a built-in number format id is a date or time format.
bool is_builtin_date_format(std::uint32_t id);

}  // namespace rv::sheets
