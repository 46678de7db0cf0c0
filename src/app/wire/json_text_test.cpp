/*
 * Checks the one-pass builder against nlohmann's own parser, for values as well as for error
 * texts, and then the two rules that parser does not have: the depth limit and the note of
 * repeated keys. The last test feeds a long list, where slow handling of array elements would show
 * as time.
 */
#include "app/wire/json_text.hpp"

#include <string>

#include <gtest/gtest.h>

#include "app/wire/reasons.hpp"

namespace rv::app::wire {
namespace {

using nlohmann::json;

TEST(JsonText, BuildsTheSameValueAsTheParser) {
  // The text has a value of every JSON kind, empty containers, and 18446744073709551615, which
  // fits only an unsigned 64-bit integer.
  const std::string text =
      R"({"a":[1,-2,3.5,"x",true,null,{"b":{}},[]],"c":{"d":18446744073709551615},"e":"\u00e9"})";
  auto parsed = parse_json_text(text, {});
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, json::parse(text));
  EXPECT_EQ(parse_json_text("7", {}).value(), json(7));
}

TEST(JsonText, NestedObjectsNoteTheirRepeatedKeysAndKeepTheLast) {
  auto parsed = parse_json_text(R"({"k":1,"k":2,"input":{"a":1,"b":2,"a":3,"lines":[{"u":1,"u":2}]}})",
                                {.note_repeated_keys = true});
  ASSERT_TRUE(parsed);
  const std::string marker(kRepeatedKeysMember);
  EXPECT_EQ(parsed->at("k"), 2);
  EXPECT_FALSE(parsed->contains(marker)) << "the argument object's own repeats count as the last";
  const json& input = parsed->at("input");
  EXPECT_EQ(input.at("a"), 3);
  // The marker lists the repeated key, not its values; "b" came once and is missing from it.
  EXPECT_EQ(input.at(marker), json::array({"a"}));
  EXPECT_EQ(input.at("lines")[0].at(marker), json::array({"u"}));
  EXPECT_EQ(input.at("lines")[0].at("u"), 2);

  auto plain = parse_json_text(R"({"input":{"a":1,"a":3}})", {});
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, json::parse(R"({"input":{"a":3}})"));
}

TEST(JsonText, RefusesTextThatIsNoJsonAndNestingTooDeep) {
  // In turn: nothing at all, an object left open, text after a complete value, a comma with no
  // element, and a literal cut short.
  for (const char* text : {"", "{", R"({"a":1} x)", "[1,]", "nul"}) {
    auto parsed = parse_json_text(text, {});
    ASSERT_FALSE(parsed) << text;
    EXPECT_FALSE(parsed.error().too_deep);
    std::string thrown;
    try {
      thrown = json::parse(text).dump();
    } catch (const json::exception& e) {
      thrown = e.what();
    }
    EXPECT_EQ(parsed.error().what, thrown) << "the parser's own words, as before";
  }
  const std::string three = "[[[]]]";
  // The limit counts containers, so three nested arrays just fit a depth of 3.
  EXPECT_TRUE(parse_json_text(three, {.max_depth = 3}));
  auto deep = parse_json_text(three, {.max_depth = 2});
  ASSERT_FALSE(deep);
  EXPECT_TRUE(deep.error().too_deep);
}

// 200,000 records in one list: the builder's work grows with the text, not with its square
// (the callback parser took minutes here).
TEST(JsonText, ReadsAVeryLongListOfRecords) {
  std::string text = R"({"lines":[)";
  constexpr int kLines = 200'000;
  // Every record repeats its key, so the key set and the marker are also exercised 200,000 times.
  for (int i = 0; i < kLines; ++i) text += (i == 0 ? "" : ",") + std::string(R"({"units":1,"units":2})");
  text += "]}";
  auto parsed = parse_json_text(text, {.note_repeated_keys = true});
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->at("lines").size(), static_cast<std::size_t>(kLines));
  EXPECT_EQ(parsed->at("lines").back().at("units"), 2);
}

}  // namespace
}  // namespace rv::app::wire
