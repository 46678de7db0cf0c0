/*
 * Turns the text of invoice cells into packs, paise, basis points and dates, leaving the grammar
 * of numbers and dates to the general cell parsers. A parser's error passes through sentence_of,
 * so the user's note lacks the internal prefix. Nothing is kept from one cell to the next except
 * in the caller's problem list.
 */
#include "app/import/purchase_cells.hpp"

#include <cmath>

#include <fmt/core.h>

#include "app/import/cell_parsers.hpp"
#include "domain/dates.hpp"
#include "domain/domain_error.hpp"
#include "domain/unicode.hpp"

namespace rv::app {
namespace {

// A double, so that it is compared before the quantity is cast to an integer.
constexpr double kMaxPacks = 1'000'000.0;

// The reader's sentence as the user should see it: the display text without its prefix.
std::string sentence_of(const domain::DomainError& error) {
  return strip_invalid_input(domain::describe_domain_error(error));
}

}  // namespace

std::expected<std::int64_t, std::string> parse_whole_packs(std::string_view cell,
                                                           std::string_view label) {
  auto quantity = parse_quantity_text(cell);
  if (!quantity) return std::unexpected(sentence_of(quantity.error()));
  // Must come before the cast, since converting a double too large for the integer type is
  // undefined. Truncation leaves 10.0 equal to itself but turns 2.5 into 2, which is refused.
  if (*quantity > kMaxPacks || std::trunc(*quantity) != *quantity) {
    return std::unexpected(fmt::format("{} “{}” isn't a whole number of packs", label, cell));
  }
  return static_cast<std::int64_t>(*quantity);
}

std::optional<std::int64_t> parse_free_packs(Problems& problems, std::string_view cell) {
  return collect_cell_error(parse_whole_packs(cell, "Free"), problems);
}

std::optional<domain::Paise> parse_rate_cell(Problems& problems, std::string_view cell) {
  auto amount = parse_amount_text(cell);
  if (amount) return *amount;
  // The amount reader's sentence doesn't say which column it speaks of, so the name is put in
  // front. The GST and expiry sentences name themselves and get no prefix.
  problems.push_back("Rate: " + sentence_of(amount.error()));
  return std::nullopt;
}

std::optional<domain::Paise> parse_mrp_cell(Problems& problems, std::string_view cell) {
  auto amount = parse_amount_text(cell);
  if (amount) return *amount;
  problems.push_back("MRP: " + sentence_of(amount.error()));
  return std::nullopt;
}

std::optional<domain::BasisPoints> parse_discount_cell(Problems& problems,
                                                       std::string_view cell) {
  // "12.5%" is left as "12.5". "1.2.3" keeps both points and then fails as a decimal.
  std::string kept;
  for (char c : cell) {
    if ((c >= '0' && c <= '9') || c == '.') kept.push_back(c);
  }
  const auto percent = read_plain_decimal(kept);
  if (percent && *percent >= 0 && *percent <= 100) {
    return static_cast<domain::BasisPoints>(std::round(*percent * 100.0));
  }
  // Quotes the cell as it was, not the filtered text, so the user can find it in the file.
  problems.push_back(fmt::format("Discount “{}” isn't a percentage", cell));
  return std::nullopt;
}

std::optional<domain::BasisPoints> parse_gst_cell(Problems& problems, std::string_view cell) {
  auto rate = parse_gst_rate_text(cell);
  if (rate) return *rate;
  problems.push_back(sentence_of(rate.error()));
  return std::nullopt;
}

std::optional<std::string> parse_expiry_cell(DateOrder order, Problems& problems,
                                             std::string_view cell) {
  auto date = parse_expiry_text(cell, order);
  if (date) return domain::format_date(*date);
  problems.push_back(sentence_of(date.error()));
  return std::nullopt;
}

std::string strip_invalid_input(std::string_view message) {
  static constexpr std::string_view kPrefix = "invalid input: ";
  std::string out;
  out.reserve(message.size());
  // Copies the text up to the next prefix, then jumps over the prefix itself.
  for (std::size_t pos = 0; pos < message.size();) {
    const auto found = message.find(kPrefix, pos);
    if (found == std::string_view::npos) {
      out.append(message.substr(pos));
      break;
    }
    out.append(message.substr(pos, found - pos));
    pos = found + kPrefix.size();
  }
  return out;
}

std::string file_name_of(std::string_view path) {
  std::string_view last;
  std::size_t start = 0;
  // Runs one step past the last character, so the end of the path closes a component as a slash
  // would. The size is tested first, so that step reads nothing.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string_view component = path.substr(start, i - start);
    // Doubled or trailing slashes and "." leave the previous name standing.
    if (!component.empty() && component != ".") last = component;
    start = i + 1;
  }
  if (last.empty() || last == ".." || !domain::is_valid_utf8(last)) return "file";
  return std::string(last);
}

}  // namespace rv::app
