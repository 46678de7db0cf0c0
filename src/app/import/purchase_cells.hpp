#pragma once
// Readers of the value cells of a supplier's invoice file. A bad cell never stops the file: the
// reader gives no value and appends one sentence to the line's problem list, which the purchase
// entry shows as the line's note. Each reader is given the trimmed cell only when the column is
// mapped, the row has it and it is not blank.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/wire/wire_enums.hpp"
#include "domain/money.hpp"

namespace rv::app {

using Problems = std::vector<std::string>;

// Whole packs, 0..1,000,000, commas ignored. Otherwise the quantity reader's sentence, or
// "{label} “{cell}” isn't a whole number of packs" for a fraction or more than a million.
std::expected<std::int64_t, std::string> parse_whole_packs(std::string_view cell,
                                                           std::string_view label);

// The value, or none after the message is appended to `problems`.
template <class T>
std::optional<T> collect_cell_error(std::expected<T, std::string> result, Problems& problems) {
  if (result) return std::move(*result);
  problems.push_back(std::move(result).error());
  return std::nullopt;
}

// parse_whole_packs with the label "Free". A cell that is no number gets the quantity reader's
// sentence, which says Quantity.
std::optional<std::int64_t> parse_free_packs(Problems& problems, std::string_view cell);
// Paise; "Rate: {}" / "MRP: {}" around the amount reader's sentence.
std::optional<domain::Paise> parse_rate_cell(Problems& problems, std::string_view cell);
std::optional<domain::Paise> parse_mrp_cell(Problems& problems, std::string_view cell);
// The digits and points of the cell as a percentage 0..100, to basis points rounded half away
// from zero (signs, letters and "%" are dropped first, so "-12.5" is 1250). Otherwise
// "Discount “{}” isn't a percentage".
std::optional<domain::BasisPoints> parse_discount_cell(Problems& problems, std::string_view cell);
// An allowed GST rate; otherwise the GST reader's sentence.
std::optional<domain::BasisPoints> parse_gst_cell(Problems& problems, std::string_view cell);
// "%Y-%m-%d"; otherwise the expiry reader's sentence.
std::optional<std::string> parse_expiry_cell(DateOrder order, Problems& problems,
                                             std::string_view cell);

// Removes every "invalid input: " (the domain error's display prefix) from the message.
std::string strip_invalid_input(std::string_view message);

// The last component of the path when it is an ordinary name in valid UTF-8, else "file".
// A trailing "/" is no component; a path ending in ".." or only "/" gives "file".
std::string file_name_of(std::string_view path);

}  // namespace rv::app
