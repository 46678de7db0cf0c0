/*
 * Pins the stored JSON form of the settings: the exact text written, what reading forgives, and
 * the words of each refusal. Reading has two routes, and both are tested: parse_shop_settings
 * takes text and adds a line and column to its messages, while wire::read takes a value already
 * parsed and has no position to give. Both check types and shape but not the ranges a saved record
 * must meet, so odd numbers are used freely here. The last test saves a record to a temporary
 * database and reads the raw text back.
 */
#include "app/settings/shop_settings.hpp"

#include <array>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "storage/connection.hpp"
#include "storage/meta.hpp"
#include "storage/migrations.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::app {
namespace {

constexpr const char* kDefaultsText =
    R"({"shop_name":"","address":"","phone":"","email":"","gst_mode":"unregistered","gstin":"",)"
    R"("state_code":"32","drug_licence_20b":"","drug_licence_21b":"","drug_licence_other":"",)"
    R"("pharmacist_name":"","pharmacist_reg_no":"","invoice_prefix":"PH","schedule_policy":"warn",)"
    R"("round_off":true,"upi_vpa":"","upi_payee_name":"","show_upi_qr":false,"logo_data_url":"",)"
    R"("logo_size_px":56,"name_size_pt":20.0,"header_right_size_pt":9.5,"header_right_text":"",)"
    "\"bill_footer\":\"Thank you \u00b7 Get well soon\","
    R"("bill_paper":"thermal_80","bill_orientation":"portrait","bill_custom_width_mm":105,)"
    R"("bill_custom_height_mm":148,"bill_placement":"physical","bill_hide_header":false,)"
    R"("bill_hide_footer":false,"bill_content_offset_mm":0,"bill_content_bottom_offset_mm":0,)"
    R"("bill_logo_scale":100,"bill_name_scale":100,"bill_address_scale":100,)"
    R"("thermal_header_lines":"",)"
    "\"thermal_footer_text\":\"Thank you \u00b7 Get well soon\","
    R"("thermal_show_logo":false,"dot_matrix_copies":1,"dot_matrix_hide_header":true,)"
    R"("dot_matrix_header_lines":"","dot_matrix_footer_text":"","bill_accent":"green",)"
    R"("bill_show_hsn":true,"bill_show_gst_rate":true,"bill_show_discount":true,)"
    R"("bill_show_words":true,"bill_show_savings":true,"bill_show_printed_by":true,)"
    R"("bill_terms":"Medicines once sold are taken back only as per the shop's return policy.",)"
    R"("label_width_mm":50,"label_height_mm":25,"label_columns":1,"label_gap_mm":2,)"
    R"("label_paper":"roll","label_sheet_columns":4,"label_show_shop":true,"label_show_mrp":true,)"
    R"("label_show_batch":true,"printer_shift_mm":0.0,"printer_scale_pct":100.0,"idle_minutes":5,)"
    R"("backup_dir":"","backup_hour":20})";

TEST(ShopSettingsJson, DefaultsAreWrittenAsOneCompactLine) {
  std::string text = shop_settings_json(shop_settings_defaults());
  // Comparing the whole text fixes key order, spacing and number forms at once: a whole double
  // must be written as 20.0, not 20.
  EXPECT_EQ(text, kDefaultsText);
  EXPECT_EQ(nlohmann::ordered_json::parse(text).size(), kShopSettingsKeyCount);
  // The middle dot takes two bytes in UTF-8, so 10 bytes before it, 2 for the dot and 14 after it
  // make 26 for a text of 25 characters. Another literal encoding would show up here.
  EXPECT_EQ(std::string("Thank you \u00b7 Get well soon").size(), 26u);
  EXPECT_EQ(shop_settings_defaults().bill_terms.size(), 72u);
}

TEST(ShopSettingsJson, StoredTextReadsBackEqual) {
  ShopSettings s;
  // Quotes and a line feed have to be escaped on writing, and the rupee sign is a three-byte
  // character; all must come back unchanged.
  s.shop_name = "Sree \"Medicals\"\n\u20b9";
  s.gst_mode = GstMode::Composition;
  s.schedule_policy = SchedulePolicy::Block;
  // 14.25 is exact in binary, so comparing for equality is fair.
  s.name_size_pt = 14.25;
  s.printer_shift_mm = -15.0;
  // The largest value 32 bits can hold. It is far past the last hour of a day, yet reading accepts
  // it, because ranges are left to validate_shop_settings.
  s.backup_hour = 4294967295u;
  s.round_off = false;
  auto back = parse_shop_settings(shop_settings_json(s));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, s);
  // The same text by the other route. nlohmann::json keeps its keys sorted by name, so this also
  // shows that fields are found by key and not by their place in the object.
  auto from_value = wire::read<wire::Rec<ShopSettings>>(nlohmann::json::parse(shop_settings_json(s)));
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_EQ(*from_value, s);
}

TEST(ShopSettingsJson, MissingKeysTakeDefaultsAndUnknownKeysAreDropped) {
  EXPECT_EQ(parse_shop_settings("{}").value(), shop_settings_defaults());
  // An empty array is a record with no values given, so it yields the defaults just as {} does.
  // White space on either side is allowed.
  EXPECT_EQ(parse_shop_settings(" \n[]\t").value(), shop_settings_defaults());
  // Unknown keys are skipped whatever they hold, nested values and null included, both before and
  // after a known key. Null for a known key is refused, as the table of refusals shows.
  auto read = parse_shop_settings(R"({"zz_old":{"x":[1,null]},"shop_name":"A","more":null})");
  ASSERT_TRUE(read) << read.error().message;
  ShopSettings expected;
  expected.shop_name = "A";
  EXPECT_EQ(*read, expected);
  std::string again = shop_settings_json(*read);
  EXPECT_EQ(again.find("zz_old"), std::string::npos);
  // Writing puts out every key, so a record read from a single known key grows back to the full
  // 65.
  EXPECT_EQ(nlohmann::ordered_json::parse(again).size(), 65u);

  // An array is read by position: "A" is the shop name, "addr" the address, and the fields past
  // its end keep their defaults.
  auto short_array = parse_shop_settings(R"(["A","addr"])");
  ASSERT_TRUE(short_array);
  EXPECT_EQ(short_array->address, "addr");
  EXPECT_EQ(short_array->state_code, "32");
  // A whole number is accepted where a double is expected. The reverse is refused: 5.0 is no u32.
  EXPECT_EQ(parse_shop_settings(R"({"name_size_pt":20})")->name_size_pt, 20.0);
  EXPECT_EQ(parse_shop_settings(R"({"state_code":"32","gstin":""})")->state_code, "32");
}

// The text is a std::string because one case is built while the test runs. A null message means
// that only the start of the refusal is compared.
struct RefusedText {
  const char* name;
  std::string text;
  const char* message;
};

TEST(ShopSettingsJson, StoredTextRefusals) {
  // The 65 default values in declaration order, as an array, plus one more.
  nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(kDefaultsText);
  nlohmann::ordered_json values = nlohmann::ordered_json::array();
  // ordered_json walks its keys in the order they were parsed, which here is declaration order. A
  // plain json would sort them by name and put the values in the wrong places.
  for (auto& [key, value] : ordered.items()) values.push_back(value);
  // Shows that exactly 65 values are accepted, so the later refusal is due to the one added next.
  ASSERT_EQ(parse_shop_settings(values.dump()).value(), shop_settings_defaults());
  values.push_back(1);
  std::string sixty_six = values.dump();

  // The column tells where the reader stood. A string or null is reported at its last character:
  // "Regular" ends at column 21. A number ends only when the next character is seen, so -1, which
  // fills columns 17 and 18, is reported at 19. A repeated key is refused at the end of the second
  // key, even when both values are equal. Trailing text is reported at its first character that is
  // not white space, hence column 4 for "{} {}".
  const RefusedText cases[] = {
      {"negative integer", R"({"idle_minutes":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 19"},
      {"integer past u32", R"({"idle_minutes":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 27"},
      {"whole float for integer", R"({"idle_minutes":5.0})",
       "invalid type: floating point `5.0`, expected u32 at line 1 column 20"},
      {"capital enum", R"({"gst_mode":"Regular"})",
       "unknown variant `Regular`, expected one of `unregistered`, `regular`, `composition` at line 1 column 21"},
      {"null text", R"({"shop_name":null})", "invalid type: unit value, expected a string at line 1 column 17"},
      {"null flag", R"({"round_off":null})", "invalid type: unit value, expected a boolean at line 1 column 17"},
      {"string number", R"({"name_size_pt":"20"})", "invalid type: string \"20\", expected f64 at line 1 column 20"},
      {"enum as map", R"({"schedule_policy":{"warn":null}})",
       "invalid type: map, expected a string at line 1 column 32"},
      {"duplicate equal", "{\"idle_minutes\":5,\n\"idle_minutes\":5}",
       "duplicate field `idle_minutes` at line 2 column 14"},
      {"trailing object", "{} {}", "trailing characters at line 1 column 4"},
      {"trailing brace", "{\"idle_minutes\":5}}", "trailing characters at line 1 column 19"},
      {"trailing word after an array", "[] x", "trailing characters at line 1 column 4"},
      // Nothing, or a record cut off, is no trailing text: the parser's own words.
      {"empty", "", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 column 0"},
      {"blank", " \n ", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 2 column 1"},
      {"cut off after a key", "{\"shop_name\":",
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 column 13"},
      {"cut off inside text", "{\"shop_name\":\"Sree",
       "syntax error while parsing value - invalid string: missing closing quote; last read: '\"Sree' at line 1 column 18"},
      {"cut off before the closing brace", "{\"idle_minutes\":5",
       "syntax error while parsing object - unexpected end of input; expected '}' at line 1 column 17"},
      {"cut off array", "[\"\"", "syntax error while parsing array - unexpected end of input; expected ']' at line 1 column 3"},
      {"not a record", R"("settings")",
       "invalid type: string \"settings\", expected struct ShopSettings at line 1 column 10"},
      {"sixty-six values", sixty_six, nullptr},
  };
  for (const auto& c : cases) {
    auto read = parse_shop_settings(c.text);
    // Stops the test here, because a successful result has no error to read below.
    ASSERT_FALSE(read) << c.name;
    if (c.message) {
      EXPECT_EQ(read.error().message, c.message) << c.name;
    } else {
      // The position at the end depends on the length of all the default values, so it is left out
      // of the comparison.
      EXPECT_TRUE(read.error().message.starts_with("invalid length 66, expected fewer elements in array"))
          << read.error().message;
    }
  }
  // White space and line feeds after the record are not trailing text.
  EXPECT_TRUE(parse_shop_settings("{}  \n"));
}

TEST(ShopSettingsJson, WireReaderRefusals) {
  nlohmann::json sixty_six = nlohmann::json::array();
  for (int i = 0; i < 66; ++i) sixty_six.push_back("x");
  // The first 65 "x" fail first at gst_mode, so use real values for the length check.
  nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(kDefaultsText);
  nlohmann::json values = nlohmann::json::array();
  // The two json types differ, so each value goes through its text to change from one to the
  // other.
  for (auto& [key, value] : ordered.items()) values.push_back(nlohmann::json::parse(value.dump()));
  values.push_back(nullptr);

  // Values are read before the length is judged: 66 times "x" fails at gst_mode, the fifth field,
  // after four text fields have accepted it. Only when the first 65 are good does the extra one
  // bring the length refusal. The sentences match those for text, less the line and column.
  const std::pair<nlohmann::json, const char*> cases[] = {
      {values, "invalid length 66, expected fewer elements in array"},
      {sixty_six, "unknown variant `x`, expected one of `unregistered`, `regular`, `composition`"},
      {"settings", "invalid type: string \"settings\", expected struct ShopSettings"},
      {nlohmann::json::parse(R"({"idle_minutes":5.5})"), "invalid type: floating point `5.5`, expected u32"},
      {nlohmann::json::parse(R"({"backup_hour":null})"), "invalid type: unit value, expected u32"},
  };
  for (const auto& [value, message] : cases) {
    auto read = wire::read<wire::Rec<ShopSettings>>(value);
    ASSERT_FALSE(read) << message;
    EXPECT_EQ(read.error(), message);
  }
  // Zero minutes is read without complaint although validation wants 1 to 60. Keys left out keep
  // their defaults by this route too.
  auto partial = wire::read<wire::Rec<ShopSettings>>(nlohmann::json::parse(R"({"shop_name":"A","invoice_prefix":"AB","idle_minutes":0})"));
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->invoice_prefix, "AB");
  EXPECT_EQ(partial->idle_minutes, 0u);
  EXPECT_EQ(partial->bill_terms, shop_settings_defaults().bill_terms);
}

TEST(ShopSettingsStore, SaveWritesTheMetaKey) {
  // Declared before db, so the database handle is destroyed first.
  rv::testing::TempDir dir;
  std::array<std::uint8_t, 32> key{};
  key.fill(7);
  auto db = storage::open_database(dir.path() / "rivano.db", key);
  ASSERT_TRUE(db);
  ASSERT_TRUE(storage::migrate_new_database(*db));
  ShopSettings s;
  s.shop_name = "Sree Medicals";
  ASSERT_TRUE(save_shop_settings(*db, s));
  auto stored = storage::meta_get(*db, "settings");
  // Two layers are tested: whether the read succeeded, and whether the key holds a value. That is
  // why the text below needs two stars.
  ASSERT_TRUE(stored && *stored);
  // The stored text is exactly what shop_settings_json gives, with nothing wrapped around it.
  EXPECT_EQ(**stored, shop_settings_json(s));
  EXPECT_EQ(parse_shop_settings(**stored).value(), s);
}

}  // namespace
}  // namespace rv::app
