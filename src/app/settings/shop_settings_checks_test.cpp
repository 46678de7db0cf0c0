/*
 * Pins the settings rules by taking a record that passes, changing a field or two and comparing
 * the sentence that comes back, word for word. The large table drives first_settings_problem
 * through its steps and their limits, while the GSTIN and UPI shape tests are called directly with
 * plain text. The last test fills in one record bit by bit and watches the list of missing details
 * shrink. Sentences are written out here again, so a change of wording in the checks fails these
 * tests until both sides agree.
 */
#include "app/settings/shop_settings_checks.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace rv::app {
namespace {

// The defaults fail on the blank shop name alone, so filling it in gives a record that passes
// every step. A case built on it can therefore blame its result on its own change. If a default
// ever broke another rule, the cases expecting a pass would fail together.
ShopSettings named() {
  ShopSettings s = shop_settings_defaults();
  s.shop_name = "Sree Medicals";
  return s;
}

// Puts line feeds between the lines and none after the last, so lines(6) holds five feeds. The
// table adds a sixth by hand to show that a closing feed does not count as a seventh line. The
// std::string around "line" makes the + join text; two bare character pointers could not be added.
std::string lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += (i ? "\n" : "") + std::string("line");
  return text;
}

std::string repeat(std::string_view piece, std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += piece;
  return text;
}

// One row of the table: the change is applied to a fresh passing record, and the name is printed
// when the row fails, since the loop reports the same source line for every row.
struct StepCase {
  const char* name;
  std::function<void(ShopSettings&)> change;
  const char* message;  // nullptr: passes every step
};

constexpr const char* kPrefix = "Bill number prefix: 1-4 letters or digits";
constexpr const char* kState = "GST state code is 2 digits, e.g. 32 for Kerala";
constexpr const char* kGstinShape = "GSTIN must be 15 characters, like 32ABCDE1234F1Z5";
constexpr const char* kGstinState = "GSTIN's first two digits must match the shop's state code";
constexpr const char* kUpi = "UPI ID looks wrong \u2014 it should look like shopname@okaxis";
constexpr const char* kIdle = "Auto-lock must be between 1 and 60 minutes";
constexpr const char* kPrinter = "Printer correction: shift -15 to 15 mm, size 90-110 %";
constexpr const char* kLabels =
    "Labels: 20\u2013120 mm wide, 10\u201380 mm tall, 1\u20134 across a roll, gap up to 10 mm";
constexpr const char* kPaper = "Unknown paper size or orientation";
constexpr const char* kOffsets = "Content offsets are 0\u201380 mm";
constexpr const char* kCustom = "Custom paper is 10\u2013500 mm each side";
constexpr const char* kSizes = "Logo 24\u2013120 px, name 14\u201336 pt, header text 7\u201314 pt";
constexpr const char* kScales = "Bill header sizes are 70\u2013150 %";
constexpr const char* kHeader = "Header lines: at most 6 lines";
constexpr const char* kCopies = "Dot-matrix copies are 1\u20133";
constexpr const char* kFooter = "Footer lines max 200 characters";
constexpr const char* kLogo = "Logo must be a PNG or JPEG under 200 KB";

// Two halves prove the claim in the name: the untouched defaults are refused for the shop name,
// and the same record with a name passes. The first comparison takes in the whole error, so its
// kind counts as well as its text.
TEST(ShopSettingsChecks, DefaultsFailOnlyTheShopName) {
  auto defaults = validate_shop_settings(shop_settings_defaults());
  ASSERT_FALSE(defaults);
  EXPECT_EQ(defaults.error(), AppError::validation("Shop name is required"));
  EXPECT_TRUE(validate_shop_settings(named()));
}

// Rows follow the order of the steps. Two rows near the end break two rules at once to fix which
// sentence wins: a bad state code is reported before a bad UPI ID, and an overlong footer before a
// bad logo.
TEST(ShopSettingsChecks, StepsInOrderWithTheirBoundaries) {
  // The default state code is 32, so a GSTIN starting 32 passes until the code becomes 29, and one
  // starting 29 fails even while the shop is unregistered. The JPEG prefix is 23 characters, so
  // 280000 - 22 more give 280001 and fail, while 280000 - 23 more give exactly 280000 and pass. A
  // shift of 15.000001 fails because the limit has no tolerance. Carriage returns open no line,
  // and 401 characters on a single line earn the same sentence as seven lines.
  const StepCase cases[] = {
      {"blank name", [](ShopSettings& s) { s.shop_name = " \t\u00a0"; }, "Shop name is required"},
      {"lower-case prefix", [](ShopSettings& s) { s.invoice_prefix = "ab1"; }, nullptr},
      {"four digits", [](ShopSettings& s) { s.invoice_prefix = "2024"; }, nullptr},
      {"empty prefix", [](ShopSettings& s) { s.invoice_prefix = ""; }, kPrefix},
      {"hyphen prefix", [](ShopSettings& s) { s.invoice_prefix = "P-H"; }, kPrefix},
      {"five letters", [](ShopSettings& s) { s.invoice_prefix = "PHARM"; }, kPrefix},
      {"state 00", [](ShopSettings& s) { s.state_code = "00"; }, nullptr},
      {"state 3", [](ShopSettings& s) { s.state_code = "3"; }, kState},
      {"state 320", [](ShopSettings& s) { s.state_code = "320"; }, kState},
      {"gstin ok", [](ShopSettings& s) { s.gstin = "32ABCDE1234F1Z5"; s.gst_mode = GstMode::Regular; }, nullptr},
      {"gstin other state", [](ShopSettings& s) { s.gstin = "32ABCDE1234F1Z5"; s.state_code = "29"; }, kGstinState},
      {"gstin lower letters", [](ShopSettings& s) { s.gstin = "32abcde1234F1Z5"; }, kGstinShape},
      {"gstin while unregistered", [](ShopSettings& s) { s.gstin = "29ABCDE1234F1Z5"; }, kGstinState},
      {"regular without gstin", [](ShopSettings& s) { s.gst_mode = GstMode::Regular; },
       "Enter the GSTIN, or choose 'Not registered for GST'"},
      {"upi ok", [](ShopSettings& s) { s.upi_vpa = "shopname@okaxis"; s.show_upi_qr = true; }, nullptr},
      {"upi short name", [](ShopSettings& s) { s.upi_vpa = "a@okaxis"; }, kUpi},
      {"qr without upi", [](ShopSettings& s) { s.show_upi_qr = true; }, "Enter the UPI ID to print a payment QR"},
      {"idle 0", [](ShopSettings& s) { s.idle_minutes = 0; }, kIdle},
      {"idle 61", [](ShopSettings& s) { s.idle_minutes = 61; }, kIdle},
      {"idle 1", [](ShopSettings& s) { s.idle_minutes = 1; }, nullptr},
      {"idle 60", [](ShopSettings& s) { s.idle_minutes = 60; }, nullptr},
      {"shift -15", [](ShopSettings& s) { s.printer_shift_mm = -15.0; }, nullptr},
      {"shift -15.5", [](ShopSettings& s) { s.printer_shift_mm = -15.5; }, kPrinter},
      {"shift 15.000001", [](ShopSettings& s) { s.printer_shift_mm = 15.000001; }, kPrinter},
      {"scale 110", [](ShopSettings& s) { s.printer_scale_pct = 110.0; }, nullptr},
      {"scale 89.9", [](ShopSettings& s) { s.printer_scale_pct = 89.9; }, kPrinter},
      {"label width 19", [](ShopSettings& s) { s.label_width_mm = 19; }, kLabels},
      {"label height 80", [](ShopSettings& s) { s.label_height_mm = 80; }, nullptr},
      {"label gap 11", [](ShopSettings& s) { s.label_gap_mm = 11; }, kLabels},
      {"label sheet columns 7", [](ShopSettings& s) { s.label_sheet_columns = 7; }, kLabels},
      {"label paper capitals", [](ShopSettings& s) { s.label_paper = "A4"; }, kLabels},
      {"backup hour 23", [](ShopSettings& s) { s.backup_hour = 23; }, nullptr},
      {"backup hour 24", [](ShopSettings& s) { s.backup_hour = 24; }, "Backup hour must be 0-23"},
      {"backup folder absolute", [](ShopSettings& s) { s.backup_dir = " /media/shop/Backups "; }, nullptr},
      {"backup folder relative", [](ShopSettings& s) { s.backup_dir = "Backups"; },
       "Backup folder must be a full path (starting with /)"},
      {"paper letter", [](ShopSettings& s) { s.bill_paper = "letter"; }, kPaper},
      {"orientation", [](ShopSettings& s) { s.bill_orientation = "Portrait"; }, kPaper},
      {"placement a4-top", [](ShopSettings& s) { s.bill_placement = "a4-top"; }, nullptr},
      {"offset 81", [](ShopSettings& s) { s.bill_content_bottom_offset_mm = 81; }, kOffsets},
      {"custom width 9", [](ShopSettings& s) { s.bill_custom_width_mm = 9; }, kCustom},
      {"custom height 500", [](ShopSettings& s) { s.bill_custom_height_mm = 500; }, nullptr},
      {"logo px 23", [](ShopSettings& s) { s.logo_size_px = 23; }, kSizes},
      {"name pt 36", [](ShopSettings& s) { s.name_size_pt = 36.0; }, nullptr},
      {"header pt 6.9", [](ShopSettings& s) { s.header_right_size_pt = 6.9; }, kSizes},
      {"scale 151", [](ShopSettings& s) { s.bill_address_scale = 151; }, kScales},
      {"scale 70", [](ShopSettings& s) { s.bill_logo_scale = 70; }, nullptr},
      {"accent red", [](ShopSettings& s) { s.bill_accent = "red"; }, "Unknown bill colour"},
      {"six lines and a final feed", [](ShopSettings& s) { s.thermal_header_lines = lines(6) + "\n"; }, nullptr},
      {"seven lines", [](ShopSettings& s) { s.dot_matrix_header_lines = lines(7); }, kHeader},
      {"401 characters", [](ShopSettings& s) { s.header_right_text = std::string(401, 'a'); }, kHeader},
      {"carriage returns", [](ShopSettings& s) { s.header_right_text = repeat("a\r", 10); }, nullptr},
      {"copies 0", [](ShopSettings& s) { s.dot_matrix_copies = 0; }, kCopies},
      {"copies 3", [](ShopSettings& s) { s.dot_matrix_copies = 3; }, nullptr},
      {"footer 200", [](ShopSettings& s) { s.bill_footer = std::string(200, 'a'); }, nullptr},
      {"footer 201", [](ShopSettings& s) { s.bill_terms = std::string(201, 'a'); }, kFooter},
      {"footer 600 bytes", [](ShopSettings& s) { s.thermal_footer_text = repeat("\u20b9", 200); }, nullptr},
      {"logo prefix only", [](ShopSettings& s) { s.logo_data_url = "data:image/png;base64,"; }, nullptr},
      {"logo too long", [](ShopSettings& s) { s.logo_data_url = "data:image/jpeg;base64," + std::string(280000 - 22, 'A'); }, kLogo},
      {"logo at the limit", [](ShopSettings& s) { s.logo_data_url = "data:image/jpeg;base64," + std::string(280000 - 23, 'A'); }, nullptr},
      {"gif", [](ShopSettings& s) { s.logo_data_url = "data:image/gif;base64,R0lG"; }, kLogo},
      {"first failure wins", [](ShopSettings& s) { s.state_code = "3"; s.upi_vpa = "x"; }, kState},
      {"step 18 before 19", [](ShopSettings& s) { s.logo_data_url = "x"; s.bill_footer = std::string(201, 'a'); }, kFooter},
  };
  for (const auto& c : cases) {
    // A new record for each row keeps one row's change from leaking into the next.
    ShopSettings s = named();
    c.change(s);
    auto problem = first_settings_problem(s);
    if (c.message) {
      // A record without a problem reads as "(passes)", so a rule that fails to fire shows up in
      // the output as that word beside the expected sentence.
      EXPECT_EQ(problem.value_or("(passes)"), c.message) << c.name;
    } else {
      // A null message needs its own branch, because a null pointer cannot be compared as text.
      EXPECT_EQ(problem.value_or("(passes)"), "(passes)") << c.name;
    }
  }
}

TEST(ShopSettingsChecks, GstinShape) {
  // The lower-case rows show where case matters: "b" is accepted in the last place, but "z" in the
  // fourteenth and "f" in the twelfth are refused. Other rows put a digit among the five capitals,
  // a letter among the four digits or a hyphen in the thirteenth place, and lengths of 14 and 16
  // fail on either side of 15.
  const std::pair<const char*, bool> cases[] = {
      {"32ABCDE1234F1Z5", true},   {"32ABCDE1234F1Zb", true},  {"32ABCDE1234Fa Z5", false},
      {"32ABCDE1234F1z5", false},  {"32ABCDE1234f1Z5", false}, {"3XABCDE1234F1Z5", false},
      {"32ABCD31234F1Z5", false},  {"32ABCDE1234F1Z", false},  {"32ABCDE1234F1Z55", false},
      {"", false},                 {"32ABCDE12X4F1Z5", false}, {"32ABCDE1234F-Z5", false},
  };
  for (auto [text, valid] : cases) EXPECT_EQ(is_valid_gstin(text), valid) << text;
}

TEST(ShopSettingsChecks, UpiIdShape) {
  // The first member is a std::string because the long rows are built at run time. Both limits are
  // tested from each side: names of 256 and 257 bytes, handles of 64 and 65, and "ab@cd" as the
  // shortest ID that passes.
  const std::pair<std::string, bool> cases[] = {
      {"shopname@okaxis", true},    {"shop.name-1_x@ybl", true}, {"ab@cd", true},
      {"a@okaxis", false},          {"shop@o", false},           {"shop@ok.axis", false},
      {"shop@ok@axis", false},      {"shopokaxis", false},       {"shop name@okaxis", false},
      {repeat("a", 256) + "@ok", true}, {repeat("a", 257) + "@ok", false},
      {"ab@" + repeat("b", 64), true},  {"ab@" + repeat("b", 65), false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_upi_id(text), valid) << text;
}

TEST(ShopSettingsChecks, MissingDetails) {
  ShopSettings s = named();
  // One label stands for both licence fields. GSTIN is not listed yet, because the default mode is
  // unregistered.
  EXPECT_EQ(missing_shop_details(s),
            (std::vector<std::string>{"Shop address", "Drug licence number (20B / 21B)",
                                      "Registered pharmacist's name",
                                      "Pharmacist's registration number"}));
  s.address = "MG Road";
  // Filling in 21B alone removes the licence label; 20B stays blank to the end of the test, and
  // the final list is still empty.
  s.drug_licence_21b = "KL-21B-1";
  s.pharmacist_name = "Anu";
  // Two spaces count as blank, so this label must remain in the next list.
  s.pharmacist_reg_no = "  ";
  // Composition makes the GSTIN a required detail, so a label that was absent before now appears,
  // after the pharmacist's.
  s.gst_mode = GstMode::Composition;
  EXPECT_EQ(missing_shop_details(s),
            (std::vector<std::string>{"Pharmacist's registration number", "GSTIN"}));
  s.pharmacist_reg_no = "KSPC 1";
  s.gstin = "32ABCDE1234F1Z5";
  EXPECT_TRUE(missing_shop_details(s).empty());
}

}  // namespace
}  // namespace rv::app
