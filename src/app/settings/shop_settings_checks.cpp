/*
 * Decides whether a settings record may be saved and which statutory details it still lacks.
 * validate_shop_settings wraps first_settings_problem, which goes through the rules in a fixed
 * order and stops at the first broken one, calling the GSTIN, UPI, header and footer checks on the
 * way. missing_shop_details stands apart: it lists the gaps and refuses nothing. The checks do not
 * alter the record, so tidy_gstin has to run before them.
 */
#include "app/settings/shop_settings_checks.hpp"

#include <array>
#include <cmath>
#include <cstddef>

#include "domain/unicode.hpp"

namespace rv::app {
namespace {

// These helpers compare ASCII values, so letters and digits of other scripts are refused whatever
// the locale.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_capital(char c) { return c >= 'A' && c <= 'Z'; }
bool is_letter(char c) { return is_capital(c) || (c >= 'a' && c <= 'z'); }
bool is_letter_or_digit(char c) { return is_letter(c) || is_digit(c); }

bool is_blank(std::string_view text) { return domain::trim_unicode(text).empty(); }

bool one_of(std::string_view value, std::initializer_list<std::string_view> allowed) {
  for (std::string_view a : allowed) {
    if (value == a) return true;
  }
  return false;
}

// Both ends are included, and a NaN gives false.
template <class T>
bool within(T value, T low, T high) {
  return value >= low && value <= high;
}

// Parts between line feeds; a final line feed opens no line and the empty text has none.
std::size_t count_lines(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t feeds = 0;
  for (char c : text) {
    if (c == '\n') ++feeds;
  }
  // "a", a line feed and "b" make one feed and two lines; a further feed after "b" makes two feeds
  // but still two lines.
  return text.back() == '\n' ? feeds : feeds + 1;
}

constexpr std::size_t kMaxHeaderLines = 6;
constexpr std::size_t kMaxHeaderChars = 400;
constexpr std::size_t kMaxFooterChars = 200;
// Measured on the data URL, not on the picture: base64 spends 4 characters on 3 bytes, so 280000
// characters hold about 210000 bytes.
constexpr std::size_t kMaxLogoBytes = 280000;
// The length of "data:image/png;base64,".
constexpr std::size_t kMinLogoBytes = 22;

}  // namespace

bool is_valid_gstin(std::string_view t) {
  // Fixing the length first makes the indexes below valid. In 32ABCDE1234F1Z5 the loops take 32,
  // ABCDE and 1234, and the last test takes F, 1, Z and 5.
  if (t.size() != 15) return false;
  for (std::size_t i = 0; i < 2; ++i)
    if (!is_digit(t[i])) return false;
  for (std::size_t i = 2; i < 7; ++i)
    if (!is_capital(t[i])) return false;
  for (std::size_t i = 7; i < 11; ++i)
    if (!is_digit(t[i])) return false;
  return is_capital(t[11]) && is_letter_or_digit(t[12]) && t[13] == 'Z' &&
         is_letter_or_digit(t[14]);
}

std::string tidy_gstin(std::string_view text) {
  std::string out(domain::trim_unicode(text));
  // Only ASCII small letters change. A blank inside the number stays and makes is_valid_gstin
  // refuse it.
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool is_valid_upi_id(std::string_view text) {
  // The first at sign splits the text, so a second one lands in the handle and is refused there.
  // shopname@okaxis gives a name of 8 characters and a handle of 6, while a@upi fails on its
  // one-character name.
  auto at = text.find('@');
  if (at == std::string_view::npos) return false;
  std::string_view name = text.substr(0, at);
  std::string_view handle = text.substr(at + 1);
  if (name.size() < 2 || name.size() > 256) return false;
  for (char c : name) {
    if (!is_letter_or_digit(c) && c != '-' && c != '.' && c != '_') return false;
  }
  if (handle.size() < 2 || handle.size() > 64) return false;
  for (char c : handle) {
    if (!is_letter_or_digit(c)) return false;
  }
  return true;
}

bool has_too_many_lines(std::string_view thermal_header_lines,
                        std::string_view dot_matrix_header_lines,
                        std::string_view header_right_text) {
  // Each text is held to both limits by itself. Characters are counted as code points, so a
  // Malayalam letter of three bytes counts once.
  for (std::string_view text : {thermal_header_lines, dot_matrix_header_lines, header_right_text}) {
    if (count_lines(text) > kMaxHeaderLines) return true;
    if (domain::count_code_points(text) > kMaxHeaderChars) return true;
  }
  return false;
}

bool has_overlong_footer(std::string_view thermal_footer_text,
                         std::string_view dot_matrix_footer_text, std::string_view bill_footer,
                         std::string_view bill_terms) {
  for (std::string_view text :
       {thermal_footer_text, dot_matrix_footer_text, bill_footer, bill_terms}) {
    if (domain::count_code_points(text) > kMaxFooterChars) return true;
  }
  return false;
}

std::vector<std::string> missing_shop_details(const ShopSettings& s) {
  std::vector<std::string> missing;
  if (is_blank(s.address)) missing.emplace_back("Shop address");
  // Either licence number is enough; the gap is listed only when both are blank.
  if (is_blank(s.drug_licence_20b) && is_blank(s.drug_licence_21b))
    missing.emplace_back("Drug licence number (20B / 21B)");
  if (is_blank(s.pharmacist_name)) missing.emplace_back("Registered pharmacist's name");
  if (is_blank(s.pharmacist_reg_no)) missing.emplace_back("Pharmacist's registration number");
  if (s.gst_mode != GstMode::Unregistered && is_blank(s.gstin)) missing.emplace_back("GSTIN");
  return missing;
}

// The messages are string literals, which outlive the call, so a view of one can be returned. A
// message put together at run time would need another return type. Where several rules are broken,
// the order of the tests decides which message the user sees.
std::optional<std::string_view> first_settings_problem(const ShopSettings& s) {
  if (is_blank(s.shop_name)) return "Shop name is required";

  // An empty prefix fails on its length, since the loop below has nothing to refuse in it.
  bool prefix_ok = within<std::size_t>(s.invoice_prefix.size(), 1, 4);
  for (char c : s.invoice_prefix) prefix_ok = prefix_ok && is_letter_or_digit(c);
  if (!prefix_ok) return "Bill number prefix: 1-4 letters or digits";

  // The size is tested first, so both characters exist when they are looked at.
  if (s.state_code.size() != 2 || !is_digit(s.state_code[0]) || !is_digit(s.state_code[1]))
    return "GST state code is 2 digits, e.g. 32 for Kerala";

  // A GSTIN that is filled in is checked even for an unregistered shop; an empty one is a problem
  // only for a registered shop. State code 32 accepts 32ABCDE1234F1Z5 and refuses a number
  // starting with 29.
  if (!s.gstin.empty()) {
    if (!is_valid_gstin(s.gstin)) return "GSTIN must be 15 characters, like 32ABCDE1234F1Z5";
    if (s.gstin.compare(0, 2, s.state_code) != 0)
      return "GSTIN's first two digits must match the shop's state code";
  } else if (s.gst_mode != GstMode::Unregistered) {
    return "Enter the GSTIN, or choose 'Not registered for GST'";
  }

  // The id may stay empty until the payment QR is switched on, but one that is filled in must be
  // well formed either way.
  if (!s.upi_vpa.empty()) {
    if (!is_valid_upi_id(s.upi_vpa))
      return "UPI ID looks wrong \u2014 it should look like shopname@okaxis";
  } else if (s.show_upi_qr) {
    return "Enter the UPI ID to print a payment QR";
  }

  if (!within<std::uint32_t>(s.idle_minutes, 1, 60))
    return "Auto-lock must be between 1 and 60 minutes";

  // NaN fails every comparison, so it is refused here too.
  if (!(std::fabs(s.printer_shift_mm) <= 15.0) || !within(s.printer_scale_pct, 90.0, 110.0))
    return "Printer correction: shift -15 to 15 mm, size 90-110 %";

  // The columns for roll and for sheet are both checked whichever label_paper is chosen, so the
  // unused one must be in range too.
  if (!within<std::uint32_t>(s.label_width_mm, 20, 120) ||
      !within<std::uint32_t>(s.label_height_mm, 10, 80) ||
      !within<std::uint32_t>(s.label_columns, 1, 4) ||
      !within<std::uint32_t>(s.label_gap_mm, 0, 10) ||
      !within<std::uint32_t>(s.label_sheet_columns, 1, 6) ||
      !one_of(s.label_paper, {"roll", "a4"}))
    return "Labels: 20\u2013120 mm wide, 10\u201380 mm tall, 1\u20134 across a roll, gap up to 10 mm";

  if (!within<std::uint32_t>(s.backup_hour, 0, 23)) return "Backup hour must be 0-23";
  // A relative folder would follow whatever the working folder happens to be.
  if (auto dir = domain::trim_unicode(s.backup_dir); !dir.empty() && !dir.starts_with('/'))
    return "Backup folder must be a full path (starting with /)";

  if (!one_of(s.bill_paper, {"a4", "a5", "a6", "custom", "thermal_80", "thermal_58",
                             "dot_matrix_half", "dot_matrix_full"}) ||
      !one_of(s.bill_orientation, {"portrait", "landscape"}) ||
      !one_of(s.bill_placement, {"physical", "a4-top"}))
    return "Unknown paper size or orientation";

  // The offsets are unsigned, so only the upper end needs a test.
  if (s.bill_content_offset_mm > 80 || s.bill_content_bottom_offset_mm > 80)
    return "Content offsets are 0\u201380 mm";

  // Applies whatever bill_paper is, so the defaults of 105 by 148 have to stay within the range.
  if (!within<std::uint32_t>(s.bill_custom_width_mm, 10, 500) ||
      !within<std::uint32_t>(s.bill_custom_height_mm, 10, 500))
    return "Custom paper is 10\u2013500 mm each side";

  if (!within<std::uint32_t>(s.logo_size_px, 24, 120) || !within(s.name_size_pt, 14.0, 36.0) ||
      !within(s.header_right_size_pt, 7.0, 14.0))
    return "Logo 24\u2013120 px, name 14\u201336 pt, header text 7\u201314 pt";

  if (!within<std::uint32_t>(s.bill_logo_scale, 70, 150) ||
      !within<std::uint32_t>(s.bill_name_scale, 70, 150) ||
      !within<std::uint32_t>(s.bill_address_scale, 70, 150))
    return "Bill header sizes are 70\u2013150 %";

  if (!one_of(s.bill_accent, {"green", "blue", "black"})) return "Unknown bill colour";

  if (has_too_many_lines(s.thermal_header_lines, s.dot_matrix_header_lines, s.header_right_text))
    return "Header lines: at most 6 lines";

  if (!within<std::uint32_t>(s.dot_matrix_copies, 1, 3)) return "Dot-matrix copies are 1\u20133";

  if (has_overlong_footer(s.thermal_footer_text, s.dot_matrix_footer_text, s.bill_footer,
                          s.bill_terms))
    return "Footer lines max 200 characters";

  if (!s.logo_data_url.empty()) {
    const std::string& url = s.logo_data_url;
    bool sized = within(url.size(), kMinLogoBytes, kMaxLogoBytes);
    // Only these two openings pass, so another image type or a web address is refused.
    bool picture = url.starts_with("data:image/png;base64,") || url.starts_with("data:image/jpeg;base64,");
    if (!sized || !picture) return "Logo must be a PNG or JPEG under 200 KB";
  }
  return std::nullopt;
}

// Turns the first problem's text into a validation error; a record without a problem gives an
// empty success.
AppResult<void> validate_shop_settings(const ShopSettings& settings) {
  if (auto problem = first_settings_problem(settings))
    return std::unexpected(AppError::validation(std::string(*problem)));
  return {};
}

}  // namespace rv::app
