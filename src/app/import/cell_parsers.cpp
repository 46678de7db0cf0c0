/*
 * Turns the text of single import cells into pack sizes, money, quantities, expiry dates,
 * schedules and GST rates. A reader trims or folds its cell, takes it apart with small helpers,
 * and checks the result before a double becomes an integer. The helpers answer an empty optional
 * for text they can't read, which the domain readers turn into a sentence quoting the trimmed
 * cell. Nothing is kept between calls except constant tables and one C locale object, created when
 * first needed.
 */
#include "app/import/cell_parsers.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <vector>

#include <fmt/core.h>

#include "app/import/text_fold.hpp"
#include "domain/unicode.hpp"

namespace rv::app {
namespace {

using domain::DomainError;

// Both limits are 10^12, well below 2^53, so whole numbers up to them are exact in a double and
// the later casts lose nothing.
constexpr double kMaxPaise = 1'000'000'000'000.0;
constexpr double kMaxUnits = 1'000'000'000'000.0;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct PackRow {
  // Shorter rows leave empty slots at the end, which the search has to skip.
  std::array<std::string_view, 8> fragments;
  std::string_view pack_unit;
  std::string_view loose_unit;
  // When false, the numbers in the text are a volume or weight and the pack size is 1.
  bool size_from_numbers;
};

// Tested in order, row by row, left to right within a row: "Inj 2ml" is a bottle because
// "ml" comes first.
constexpr std::array<PackRow, 6> kPackRows{{
    {{"cap"}, "strip", "capsule", true},
    {{"tab", "strip", "'s", "\u2019s"}, "strip", "tablet", true},
    {{"ml", "bottle", "syp", "syrup", "susp", "drop", "btl", "liq"}, "bottle", "", false},
    {{"gm", "tube", "cream", "oint", "gel"}, "tube", "", false},
    {{"inj", "vial", "amp"}, "vial", "", false},
    {{"sachet", "sach"}, "sachet", "", false},
}};

// Collects each run of digits as one number, then picks one of them. "Strip of 10" holds only 10;
// "1x15" holds 1 and 15 and gives 15.
std::optional<std::int64_t> pack_size_from_numbers(std::string_view lower) {
  std::vector<std::int64_t> numbers;
  for (std::size_t pos = 0; pos < lower.size();) {
    if (!is_digit(lower[pos])) {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < lower.size() && is_digit(lower[end])) ++end;
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(lower.data() + pos, lower.data() + end, value);
    // A run too long for 64 bits is left out instead of failing the text, so "99999999999999999999
    // tabs 10" still gives 10.
    if (ec == std::errc{} && ptr == lower.data() + end) numbers.push_back(value);
    pos = end;
  }
  if (numbers.empty()) return std::nullopt;
  const bool times = lower.find('x') != std::string_view::npos ||
                     lower.find('*') != std::string_view::npos;
  const std::int64_t size = times ? numbers.back() : numbers.front();
  // Checked after the choice: "10 x 1" gives 1, while "0" and "10001" give nothing, even if
  // another number in the text would fit.
  if (size < 1 || size > 10'000) return std::nullopt;
  return size;
}

// Rust-style signed 32-bit integer text: an optional sign, then digits only.
std::optional<std::int64_t> read_int(std::string_view text, bool allow_minus) {
  // The sign is taken off here and the digits are read by a second call. A second sign is refused
  // first, so "+-5" fails and the recursion goes one level deep.
  if (!text.empty() && (text.front() == '+' || (allow_minus && text.front() == '-'))) {
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    auto value = read_int(text, false);
    if (!value) return std::nullopt;
    return negative ? -*value : *value;
  }
  if (text.empty()) return std::nullopt;
  // Reading into an unsigned type makes from_chars refuse a minus, and the 64-bit result leaves
  // room to negate the largest value.
  std::uint32_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// A piece that reads as a number must be 1 to 12 and is never tried as a name. Otherwise its first
// three letters decide, so "Sept" and "AUGUST" read, while "Ju", which could be June or July, does
// not.
std::optional<std::uint32_t> read_month(std::string_view piece) {
  if (auto number = read_int(piece, false)) {
    if (*number >= 1 && *number <= 12) return static_cast<std::uint32_t>(*number);
    return std::nullopt;
  }
  const std::string lower = domain::lower_for_ascii_rules(piece);
  if (domain::count_code_points(lower) < 3) return std::nullopt;
  static constexpr std::array<std::string_view, 12> kMonths{
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (lower.starts_with(kMonths[i])) return static_cast<std::uint32_t>(i + 1);
  }
  return std::nullopt;
}

// The length is tested on the text, before the number is known: "127" is refused for its three
// characters, while "27" becomes 2027. A sign counts as a character, and a negative result falls
// to the range check.
std::optional<std::int32_t> read_year(std::string_view piece) {
  if (piece.size() != 4 && piece.size() != 2) return std::nullopt;
  auto number = read_int(piece, true);
  if (!number) return std::nullopt;
  const std::int64_t year = piece.size() == 2 ? 2000 + *number : *number;
  if (year < 2000 || year > 2099) return std::nullopt;
  return static_cast<std::int32_t>(year);
}

bool is_ascii_letters(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

// "YYYY-M-D" with a four-digit year and one- or two-digit month and day. A shorter year would
// read "15-08-27" as the year 15 instead of passing it to the file's date order.
std::optional<domain::Date> read_iso_date(std::string_view text) {
  const auto first = text.find('-');
  // This also covers text without a hyphen, since npos is not 4.
  if (first != 4) return std::nullopt;
  const auto second = text.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string_view year = text.substr(0, first);
  const std::string_view month = text.substr(first + 1, second - first - 1);
  const std::string_view day = text.substr(second + 1);
  const auto all_digits = [](std::string_view part, std::size_t max) {
    if (part.empty() || part.size() > max) return false;
    for (char c : part) {
      if (!is_digit(c)) return false;
    }
    return true;
  };
  if (!all_digits(year, 4) || !all_digits(month, 2) || !all_digits(day, 2)) return std::nullopt;
  // The result of from_chars can go unchecked: all_digits has already limited each part to at most
  // four digits.
  const auto number = [](std::string_view part) {
    std::uint32_t value = 0;
    std::from_chars(part.data(), part.data() + part.size(), value);
    return value;
  };
  return domain::make_date(static_cast<std::int32_t>(number(year)), number(month), number(day));
}

// Keeps the ASCII digits and points, in order.
std::string digits_and_points(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (is_digit(c) || c == '.') kept.push_back(c);
  }
  return kept;
}

}  // namespace

// The scan comes first because from_chars would also take a minus, "inf" or "nan". It refuses "."
// for having no digit and "1.2.3" for its second point; a number too large for a double is refused
// after the conversion.
std::optional<double> read_plain_decimal(std::string_view text) {
  bool digit = false;
  std::size_t points = 0;
  for (char c : text) {
    if (is_digit(c)) {
      digit = true;
    } else if (c == '.') {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  if (!digit || points > 1) return std::nullopt;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                         std::chars_format::fixed);
  if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string plain_decimal(double value) {
  // Without a precision, to_chars writes the shortest digits that read back as the same double. In
  // fixed form the largest double takes 309 digits and the longest tiny ones fewer than 330
  // characters, so they fit.
  char buffer[400];
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::fixed);
  if (ec != std::errc{}) return fmt::format("{}", value);
  return std::string(buffer, ptr);
}

// The first row with a matching fragment settles the answer, and later rows are not tried even
// when no size can be read. Text matching no row can still count as a strip of tablets through its
// number.
std::optional<PackGuess> parse_pack_text(std::string_view text) {
  const std::string lower = domain::lower_for_ascii_rules(domain::trim_unicode(text));
  if (lower.empty()) return std::nullopt;
  for (const PackRow& row : kPackRows) {
    bool found = false;
    for (std::string_view fragment : row.fragments) {
      // An empty fragment would be found in every text, so without this test the first row would
      // match everything.
      if (!fragment.empty() && lower.find(fragment) != std::string::npos) {
        found = true;
        break;
      }
    }
    if (!found) continue;
    if (!row.size_from_numbers) {
      // "100ml" is one bottle, not a pack of 100.
      return PackGuess{std::string(row.pack_unit), std::string(row.loose_unit), 1};
    }
    auto size = pack_size_from_numbers(lower);
    // "tab" names the unit but holds no number, so nothing is guessed.
    if (!size) return std::nullopt;
    return PackGuess{std::string(row.pack_unit), std::string(row.loose_unit), *size};
  }
  // A bare number means tablets: "15" is a strip of 15, while "box" gives nothing.
  auto size = pack_size_from_numbers(lower);
  if (!size) return std::nullopt;
  return PackGuess{"strip", "tablet", *size};
}

domain::DomainResult<domain::Paise> parse_amount_text(std::string_view text) {
  const std::string_view trimmed = domain::trim_unicode(text);
  std::string_view rest = trimmed;
  // Strips rupee signs and white space in any mix, so that "Rs" is then tested at the start of
  // what remains.
  while (!rest.empty()) {
    const auto cp = domain::decode_utf8_at(rest, 0);
    if (cp.value != U'\u20B9' && !domain::is_unicode_white_space(cp.value)) break;
    rest.remove_prefix(cp.size);
  }
  while (rest.starts_with("Rs.")) rest.remove_prefix(3);
  while (rest.starts_with("Rs")) rest.remove_prefix(2);
  // Copies whole code points, so a multi-byte space can be dropped without splitting other
  // characters. For "₹ 1,234.50" this leaves "1234.50", which becomes 123450 paise.
  std::string kept;
  for (std::size_t pos = 0; pos < rest.size();) {
    const auto cp = domain::decode_utf8_at(rest, pos);
    if (!domain::is_unicode_white_space(cp.value) && cp.value != U',') {
      kept.append(rest.substr(pos, cp.size));
    }
    pos += cp.size;
  }
  const auto amount = read_plain_decimal(kept);
  if (!amount) return std::unexpected(DomainError::invalid(fmt::format("“{}” is not an amount", trimmed)));
  const double product = *amount * 100.0;
  // Rounding repairs binary fractions: 0.29 × 100 comes out just below 29 and must not be cut to
  // 28.
  const double paise = std::round(product);
  // Two decimals land within 0.001 of a whole number of paise, while 12.345 gives 1234.5 and is
  // refused. There is no lower limit because read_plain_decimal takes no minus.
  if (paise > kMaxPaise || std::fabs(paise - product) > 0.001) {
    return std::unexpected(
        DomainError::invalid(fmt::format("“{}” has more than 2 decimal places", trimmed)));
  }
  return static_cast<domain::Paise>(paise);
}

domain::DomainResult<double> parse_quantity_text(std::string_view text) {
  const std::string_view trimmed = domain::trim_unicode(text);
  std::string kept;
  // Only commas go; a space inside stays, so "1 000" fails as a number. Going byte by byte is fine
  // in UTF-8, where a comma byte is never part of a longer character.
  for (char c : trimmed) {
    if (c != ',') kept.push_back(c);
  }
  std::string_view number = kept;
  // from_chars takes no leading plus; the ordinary float text form does.
  if (number.size() > 1 && number.front() == '+' && number[1] != '-' && number[1] != '+') {
    number.remove_prefix(1);
  }
  double value = 0;
  // The default format takes exponents, so "1e3" is 1000. It also takes "inf" and "nan", which the
  // finite check below refuses.
  const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  const bool out_of_range = ec == std::errc::result_out_of_range;
  // Out of range is not a refusal yet, since the text was still a well-formed number. The end
  // pointer must reach the last character, so a number followed by other text fails.
  if (number.empty() || (ec != std::errc{} && !out_of_range) ||
      ptr != number.data() + number.size()) {
    return std::unexpected(
        DomainError::invalid(fmt::format("Quantity “{}” is not a number", trimmed)));
  }
  if (out_of_range) {
    // from_chars leaves the value alone; strtod gives the infinity or the zero it rounds to,
    // read in the C locale whatever the window's locale says about decimal points.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    // strtod_l needs a terminating null, which a string_view does not promise.
    const std::string copy(number);
    value = strtod_l(copy.c_str(), nullptr, c_locale);
  }
  // "1e400" arrives here as infinity and is refused; "1e-400" arrives as zero and passes. NaN
  // fails only the isfinite test, as it is not below 0.
  if (value < 0 || !std::isfinite(value)) {
    return std::unexpected(
        DomainError::invalid(fmt::format("Quantity “{}” can't be negative", trimmed)));
  }
  return value == 0.0 ? 0.0 : value;  // minus zero is zero
}

domain::DomainResult<std::int64_t> whole_units(std::int64_t multiplier, double quantity) {
  const double product = static_cast<double>(multiplier) * quantity;
  const double units = std::round(product);
  // Written as negated comparisons so that NaN, for which both are false, is refused as well. 10 ×
  // 0.25 is 2.5, which lies 0.5 from its rounded value and fails.
  if (!(units <= kMaxUnits) || !(std::fabs(units - product) <= 0.000001)) {
    return std::unexpected(DomainError::invalid(
        fmt::format("{} doesn't come to whole {}", plain_decimal(quantity),
                    multiplier >= 2 ? "units of the pack" : "units")));
  }
  return static_cast<std::int64_t>(units);
}

domain::DomainResult<domain::Date> parse_expiry_text(std::string_view text, DateOrder order) {
  const std::string_view trimmed = domain::trim_unicode(text);
  // Tried before the date order is looked at, so "2027-08-15" reads the same under all three
  // orders.
  if (auto iso = read_iso_date(trimmed)) return *iso;
  const auto refuse = [&] {
    return std::unexpected(DomainError::invalid(fmt::format("Expiry “{}” is not a date", trimmed)));
  };
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // Runs one step past the end so that the last piece is closed like the others. Empty pieces are
  // dropped, so repeated separators count as one.
  for (std::size_t i = 0; i <= trimmed.size(); ++i) {
    if (i == trimmed.size() || trimmed[i] == '-' || trimmed[i] == '/' || trimmed[i] == '.' ||
        trimmed[i] == ' ') {
      if (i > start) pieces.push_back(trimmed.substr(start, i - start));
      start = i + 1;
    }
  }
  // Two pieces are month then year whatever the order says: "12/26" is December 2026 even under
  // Ymd. The day comes from the calendar, so "Feb-2028" ends on the 29th.
  if (pieces.size() == 2) {
    const auto month = read_month(pieces[0]);
    const auto year = read_year(pieces[1]);
    if (!month || !year) return refuse();
    auto last = domain::last_day_of_month(*year, *month);
    if (!last) return refuse();
    return *last;
  }
  if (pieces.size() != 3) return refuse();
  std::string_view day_piece, month_piece, year_piece;
  // Letters in the middle fix the order as day, month, year, so "15-Aug-2027" reads the same even
  // under Ymd.
  if (is_ascii_letters(pieces[1]) || order == DateOrder::Dmy) {
    day_piece = pieces[0], month_piece = pieces[1], year_piece = pieces[2];
  } else if (order == DateOrder::Mdy) {
    month_piece = pieces[0], day_piece = pieces[1], year_piece = pieces[2];
  } else {
    year_piece = pieces[0], month_piece = pieces[1], day_piece = pieces[2];
  }
  const auto day = read_int(day_piece, false);
  const auto month = read_month(month_piece);
  const auto year = read_year(year_piece);
  if (!day || !month || !year) return refuse();
  // read_int gives at most a 32-bit unsigned value, so the cast keeps the day as typed and
  // make_date judges it: 31 February is refused here.
  auto date = domain::make_date(*year, *month, static_cast<std::uint32_t>(*day));
  if (!date) return refuse();
  return *date;
}

domain::DomainResult<domain::Schedule> parse_schedule_text(std::string_view text) {
  std::string_view rest;
  // `rest` is a view into this string, which therefore has to live until the function returns.
  const std::string folded = normalize_header_text(text);
  rest = folded;
  while (rest.starts_with("schedule")) rest.remove_prefix(8);
  while (rest.starts_with("sch")) rest.remove_prefix(3);
  static constexpr std::array<std::string_view, 8> kNone{"", "g", "n", "no", "na", "otc", "nil",
                                                         "none"};
  // Compared as a whole, not as a prefix: "g" means no schedule, but "g1" goes on to
  // parse_schedule and is refused there. "Schedule" alone leaves nothing and counts as None.
  for (std::string_view none : kNone) {
    if (rest == none) return domain::Schedule::None;
  }
  return domain::parse_schedule(rest);
}

domain::DomainResult<domain::BasisPoints> parse_gst_rate_text(std::string_view text) {
  const std::string_view trimmed = domain::trim_unicode(text);
  const std::string lower = domain::lower_for_ascii_rules(trimmed);
  if (lower == "-" || lower == "0" || lower == "nil" || lower == "exempt" || lower == "exempted") {
    return 0;
  }
  const auto not_a_rate = [&] {
    return std::unexpected(DomainError::invalid(fmt::format("GST “{}” is not a rate", trimmed)));
  };
  // Letters and the percent sign fall away, so "GST 12%" is read as "12". "abc" leaves no digits
  // and is not a rate.
  const auto rate = read_plain_decimal(digits_and_points(lower));
  if (!rate) return not_a_rate();
  const double product = *rate * 100.0;
  const double bp = std::round(product);
  // 12.001 gives 1200.1, too far from 1200, and 150 gives 15000, above 100%. Both are refused
  // before the cast, so the switch sees only 0 to 10000.
  if (std::fabs(bp - product) > 0.01 || bp < 0 || bp > 10'000) return not_a_rate();
  const auto basis_points = static_cast<domain::BasisPoints>(bp);
  switch (basis_points) {
    case 0: case 500: case 1200: case 1800: case 2800: case 4000:
      return basis_points;
    // 2.5, 6 and 9 are the halves of 5, 12 and 18, so they get a message that points at the likely
    // wrong column.
    case 250: case 600: case 900:
      return std::unexpected(DomainError::invalid(fmt::format(
          "GST {}% looks like the CGST or SGST half — map the full GST rate", plain_decimal(*rate))));
    default:
      return std::unexpected(
          DomainError::invalid(fmt::format("GST {}% is not a valid rate", plain_decimal(*rate))));
  }
}

std::string format_date_mm_yy(const domain::Date& date) {
  // Adding 100 before the second remainder keeps the result in 0..99 for a negative year too; 2100
  // gives 00.
  const std::int32_t year = ((date.year % 100) + 100) % 100;
  return fmt::format("{:02}/{:02}", date.month, year);
}

}  // namespace rv::app
