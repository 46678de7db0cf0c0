/*
 * Pins how import settings are read from JSON, as an object with named fields or as an array by
 * position, and the exact wording of each refusal. Only the reader runs here; the meaning of the
 * settings is checked elsewhere, so a map without a name column or an empty list still reads.
 */
#include "app/import/stock_import_settings.hpp"

#include <gtest/gtest.h>

#include <string>

namespace rv::app {
namespace {

using Json = nlohmann::json;

// "<read>", or the reader's refusal.
std::string reason(const std::string& json) {
  // The text must be well-formed JSON: parse throws on anything else, which would end the test
  // instead of giving a reason to compare.
  auto read = wire::read_record(Json::parse(json), wire::WireRecord<ImportSettings>::layout());
  return read ? "<read>" : read.error();
}

TEST(ImportSettingsWire, ReadersFollowTheWireRules) {
  const std::string head = R"("path":"/a.csv","file_sha256":"ab",)";
  const std::string tail = R"("date_order":"dmy","add_stock":true,"qty_in_units":false,"default_hsn":"","source":"x")";
  const std::string columns = R"("columns":[{"column":0,"field":"name"}],)";
  struct Case {
    const char* name;
    std::string json;
    std::string expected;
  };
  // The unknown date order spells out its own ending because tail already carries a valid one. In
  // array form even optional fields need their place, held by null: eleven elements read, while
  // ten are refused although only the last is absent.
  const Case cases[] = {
      {"sheet and default rate may be left out", "{" + head + R"("header_line":1,)" + columns + tail + "}", "<read>"},
      {"or sent as null",
       "{" + head + R"("sheet":null,"header_line":1,)" + columns + R"("default_gst_bp":null,)" + tail + "}", "<read>"},
      {"a negative rate", "{" + head + R"("header_line":1,)" + columns + R"("default_gst_bp":-1,)" + tail + "}",
       "invalid value: integer `-1`, expected u32"},
      {"a header line as text", "{" + head + R"("header_line":"1",)" + columns + tail + "}",
       "invalid type: string \"1\", expected u32"},
      {"no columns", "{" + head + R"("header_line":1,)" + tail + "}", "missing field `columns`"},
      {"a date order of none of the three", "{" + head + R"("header_line":1,)" + columns +
                                                R"("date_order":"dym","add_stock":true,"qty_in_units":false,"default_hsn":"","source":"x"})",
       "unknown variant `dym`, expected one of `dmy`, `mdy`, `ymd`"},
      {"eleven elements", R"(["/a.csv","ab",null,1,[],"dmy",false,false,null,"",""])", "<read>"},
      {"ten elements", R"(["/a.csv","ab",null,1,[],"dmy",false,false,null,""])",
       "invalid length 10, expected struct ImportSettings with 11 elements"},
      {"two elements", R"(["/a.csv","ab"])", "invalid length 2, expected struct ImportSettings with 11 elements"},
  };
  for (const Case& c : cases) EXPECT_EQ(reason(c.json), c.expected) << c.name;

  // The second element is the sheet. Null there would leave it unset, so the empty string must
  // come through as a value of its own.
  auto read = wire::read_record(Json::parse(R"(["/a.csv","ab","",1,[],"dmy",false,false,null,"",""])"),
                                wire::WireRecord<ImportSettings>::layout());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->sheet, "");  // an empty sheet name stays a name
}

}  // namespace
}  // namespace rv::app
