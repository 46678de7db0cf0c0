/*
 * Turns stored cell values into the text shown for them, and decides whether a number format means
 * a date. Serial dates go through spreadsheet_serial_date, which checks the range and counts days
 * from a fixed epoch; a serial it refuses becomes empty text. The functions depend only on their
 * arguments.
 */
#include "sheets/cell_text.hpp"

#include <charconv>
#include <cmath>

#include "domain/unicode.hpp"

namespace rv::sheets {

std::optional<domain::Date> spreadsheet_serial_date(double serial) {
  // Written as a negated range because NaN fails both comparisons and so is refused too.
  if (!(serial >= 1.0 && serial <= 2'958'465.0)) return std::nullopt;
  // A minute's tolerance: a time a few seconds short of midnight, stored as …9995, is the
  // next day.
  const auto days = static_cast<std::int64_t>(std::floor(serial + 0.0006944444444444445));
  // Day 0 is 1899-12-30, so serial 1 is 1899-12-31 and 45747 is 2025-03-31.
  static const std::int64_t kEpoch = domain::days_from_civil({1899, 12, 30});
  return domain::civil_from_days(kEpoch + days);
}

std::string integer_cell_text(std::int64_t value) { return std::to_string(value); }

std::string number_cell_text(double value) {
  // Below 1e15 a double holds whole numbers exactly and fits the cast.
  if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<std::int64_t>(value));
  }
  // Fixed notation writes out every zero: 1e300 alone takes 301 digits.
  char buffer[400];
  const auto [ptr, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc{}) return {};
  return std::string(buffer, ptr);
}

std::string serial_date_cell_text(double serial, bool date1904) {
  // Tested before the 1904 shift, as 0.5 + 1462 would otherwise pass for a date.
  if (!(serial >= 1.0)) return {};  // a time of day alone
  const auto date = spreadsheet_serial_date(date1904 ? serial + 1462.0 : serial);
  return date ? domain::format_date(*date) : std::string{};
}

std::string iso_date_cell_text(std::string_view text) {
  std::size_t pos = 0;
  // Counts code points, not bytes, so the cut never splits a character.
  for (int kept = 0; kept < 10 && pos < text.size(); ++kept) {
    pos += domain::decode_utf8_at(text, pos).size;
  }
  return std::string(text.substr(0, pos));
}

std::string text_cell_text(std::string_view text) {
  return std::string(domain::trim_unicode(text));
}

bool is_builtin_date_format(std::uint32_t id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
         (id >= 50 && id <= 58) || (id >= 71 && id <= 81);
}

bool is_date_format_code(std::string_view code) {
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    switch (c) {
      case '"': {  // literal text
        const auto close = code.find('"', i + 1);
        // With no closing quote the rest is literal text and cannot hold a date letter.
        if (close == std::string_view::npos) return false;
        i = close;
        break;
      }
      case '\\': case '_': case '*':  // an escaped, padding or fill character
        // Skips the character that follows, so the d in "\d" does not count.
        ++i;
        break;
      case '[': {
        const auto close = code.find(']', i + 1);
        if (close == std::string_view::npos) return false;
        // [h], [mm], [ss]: elapsed time; [Red], [$-409], [>=100]: no date.
        const std::string_view inside = code.substr(i + 1, close - i - 1);
        if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) {
          return true;
        }
        // Jumps past the bracket; otherwise the d of [Red] would be taken for a day.
        i = close;
        break;
      }
      default:
        switch (c) {
          case 'd': case 'D': case 'm': case 'M': case 'y': case 'Y':
          case 'h': case 'H': case 's': case 'S':
            return true;
          default:
            break;
        }
    }
  }
  return false;
}

}  // namespace rv::sheets
