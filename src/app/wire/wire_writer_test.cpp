/*
 * Pins the JSON writer to its exact bytes, so a change in spacing, key order, escaping or number
 * spelling shows up as a failure. Most tests fill one object through object_text and compare the
 * whole text with a literal. Scalars and strings are also parsed back with nlohmann, to prove that
 * the text is standard JSON and keeps its values.
 */
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/wire/reader.hpp"
#include "app/wire/result_fields.hpp"
#include "app/wire/wire_enums.hpp"
#include "app/wire/writer.hpp"

namespace rv::app {
namespace {

// The string is declared before the writer because the writer holds a reference to it; close()
// comes after `fill`, since the closing brace is not written by a destructor.
template <class F>
std::string object_text(F&& fill) {
  std::string out;
  wire::ObjectWriter object(out);
  fill(object);
  object.close();
  return out;
}

TEST(WireWriter, ScalarsAreCompactAndExact) {
  std::string out = object_text([](wire::ObjectWriter& o) {
    o.field("min", std::numeric_limits<std::int64_t>::min())
        .field("rate_bp", std::uint32_t{4294967295u})
        .field("none", std::optional<std::int64_t>{})
        .field("some", std::optional<std::string>{"x"})
        .field("empty", std::vector<std::int64_t>{})
        .field("list", std::vector<std::int64_t>{1, -2})
        .field("flag", false)
        .field("text", std::string("\u20b9 5 \"a\\b\"\n\t\x01\x1f \u00b7"))
        .field("whole", 20.0)
        .field("half", 9.5)
        .field("mode", domain::PaymentMode::Credit);
  });
  EXPECT_EQ(out,
            "{\"min\":-9223372036854775808,\"rate_bp\":4294967295,\"none\":null,\"some\":\"x\","
            "\"empty\":[],\"list\":[1,-2],\"flag\":false,"
            "\"text\":\"\u20b9 5 \\\"a\\\\b\\\"\\n\\t\\u0001\\u001f \u00b7\",\"whole\":20.0,"
            "\"half\":9.5,\"mode\":\"credit\"}");
  // What we write, a standard parser reads back to the same values.
  auto parsed = nlohmann::json::parse(out);
  EXPECT_EQ(parsed["text"], "\u20b9 5 \"a\\b\"\n\t\x01\x1f \u00b7");
  EXPECT_EQ(parsed["min"].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
}

TEST(WireWriter, NumbersRoundTrip) {
  for (double value : {0.0, -0.0, 20.0, 9.5, 100.0, 0.1, -15.5, 1e20, 1.5e-7, 123456.789}) {
    std::string out;
    wire::write_number(out, value);
    EXPECT_EQ(nlohmann::json::parse(out).get<double>(), value) << out;
    // A whole double must stay recognisable as one: 20.0 formats as "20" and gains ".0", while
    // 1e20 already has its "e".
    EXPECT_TRUE(out.find_first_of(".e") != std::string::npos) << out;
  }
}

TEST(WireWriter, IdentifiersAreLowerHyphenated) {
  // The input is 32 upper-case digits without hyphens, so the expected text shows that both case
  // and hyphens come from the writer.
  auto id = wire::read_row_id(nlohmann::json("0190F3A45B6C7D8E9FA0B1C2D3E4F506"));
  ASSERT_TRUE(id);
  EXPECT_EQ(object_text([&](wire::ObjectWriter& o) { o.field("id", *id); }),
            R"({"id":"0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f506"})");
}

TEST(ResultFields, MoneyBlocks) {
  // The amounts agree with each other: 8482 + 509 + 509 = 9500 = 10000 - 500, and the round-off of
  // -1 gives 9499.
  domain::DocTotals totals{10000, 500, 8482, 509, 509, 0, 9500, -1, 9499};
  domain::LineCalc calc{10000, 500, 8482, 509, 509, 0, 9500};
  std::string out = object_text([&](wire::ObjectWriter& o) {
    wire::write_result(o.key("totals"), totals);
    wire::write_result(o.key("calc"), calc);
  });
  EXPECT_EQ(out,
            R"({"totals":{"gross":10000,"discount":500,"taxable":8482,"cgst":509,"sgst":509,)"
            R"("igst":0,"exact":9500,"round_off":-1,"grand_total":9499},)"
            R"("calc":{"gross":10000,"discount":500,"taxable":8482,"cgst":509,"sgst":509,)"
            R"("igst":0,"total":9500}})");
}

}  // namespace
}  // namespace rv::app
