// One layout serves both directions: what write_record writes, read_record reads back; and a
// repeated key is refused only where the record itself reads the object.
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "app/wire/reader.hpp"
#include "app/wire/wire_enums.hpp"

namespace rv::app {

// Its fields cover the three presence rules: required, optional and defaulted.
struct LayoutProbe {
  std::int64_t paise = 0;
  std::optional<std::string> note;
  std::vector<domain::PaymentMode> modes;
  // The default is not zero, so a written 0 can be told apart from a value that was filled in.
  std::uint32_t rate_bp = 1800;
};
struct LayoutOuter {
  std::string name;
  std::vector<LayoutProbe> lines;
};
// A kind that only reads: its field is left without a writer.
struct ReadOnlyKind {
  using value_type = std::pair<int, int>;
  // The input is ignored, as the tests only ask whether a reader is there. With no write beside
  // it, field has nothing to store as the writer.
  static wire::ReadResult<value_type> read(const wire::Json&) { return value_type{1, 2}; }
};
struct ReadOnlyProbe {
  std::pair<int, int> bytes;
};
// An answer written as a fixed pair, one element a record, the other cells of several kinds.
struct PairProbe {
  LayoutProbe probe;
  // The alternatives' order matters: the shape lists its kinds in the same order. An empty cell is
  // a monostate and is written as null.
  std::vector<std::variant<std::monostate, std::int64_t, double, std::string>> cells;
};

}  // namespace rv::app

namespace rv::app::wire {
template <>
const RecordSpec<LayoutProbe>& WireRecord<LayoutProbe>::layout() {
  static const RecordSpec<LayoutProbe> s{"LayoutProbe",
                                         {
                                             field<I64>("paise", Presence::Required, &LayoutProbe::paise),
                                             field<Opt<Text>>("note", Presence::Optional, &LayoutProbe::note),
                                             field<ListOf<Enum<domain::PaymentMode>>>("modes", Presence::Defaulted,
                                                                                      &LayoutProbe::modes),
                                             field<U32>("rate_bp", Presence::Defaulted, &LayoutProbe::rate_bp),
                                         }};
  return s;
}
template <>
const RecordSpec<LayoutOuter>& WireRecord<LayoutOuter>::layout() {
  static const RecordSpec<LayoutOuter> s{"LayoutOuter",
                                         {
                                             field<Text>("name", Presence::Required, &LayoutOuter::name),
                                             field<ListOf<Rec<LayoutProbe>>>("lines", Presence::Required,
                                                                             &LayoutOuter::lines),
                                         }};
  return s;
}
template <>
const RecordSpec<ReadOnlyProbe>& WireRecord<ReadOnlyProbe>::layout() {
  static const RecordSpec<ReadOnlyProbe> s{"ReadOnlyProbe",
                                           {field<ReadOnlyKind>("bytes", Presence::Required, &ReadOnlyProbe::bytes)}};
  return s;
}
template <>
const RecordSpec<PairProbe>& WireRecord<PairProbe>::layout() {
  // In tuple form the names are not written, so the order of this list is the order of the array's
  // elements. Fields made with answer are given neither a kind nor a presence rule.
  static const RecordSpec<PairProbe> s{
      "PairProbe", {answer("probe", &PairProbe::probe), answer("cells", &PairProbe::cells)}, RecordForm::Tuple};
  return s;
}
}  // namespace rv::app::wire

namespace rv::app {
namespace {

using wire::Json;

TEST(Layout, WritesWhatItReads) {
  // The quote in the name needs escaping. The first record holds the bare values (a negative
  // amount, no note, no modes, a zero rate) and the second has every field filled.
  const LayoutOuter outer{"a\"b", {{-5, std::nullopt, {}, 0}, {7, "x", {domain::PaymentMode::Upi}, 1800}}};
  std::string text;
  wire::write_result(text, outer);
  EXPECT_EQ(text,
            R"({"name":"a\"b","lines":[{"paise":-5,"note":null,"modes":[],"rate_bp":0},)"
            R"({"paise":7,"note":"x","modes":["upi"],"rate_bp":1800}]})");
  // The text just written is the input here, so a name or kind treated differently in the two
  // directions would show.
  auto back = wire::read<wire::Rec<LayoutOuter>>(Json::parse(text));
  ASSERT_TRUE(back) << back.error();
  ASSERT_EQ(back->lines.size(), 2u);
  EXPECT_EQ(back->lines[1].note, "x");
  EXPECT_EQ(back->lines[1].modes, std::vector{domain::PaymentMode::Upi});
  // The 0 survives the round trip; the default of 1800 is only for a missing key.
  EXPECT_EQ(back->lines[0].rate_bp, 0u);

  std::string list;
  // An empty optional keeps its place in the list as null, and a fresh record shows its member
  // defaults.
  wire::write_result(list, std::vector<std::optional<LayoutProbe>>{std::nullopt, LayoutProbe{}});
  EXPECT_EQ(list, R"([null,{"paise":0,"note":null,"modes":[],"rate_bp":1800}])");

  // A kind without a writer still makes a usable field, but its write function stays empty, and
  // that can be tested before any call.
  EXPECT_TRUE(wire::WireRecord<ReadOnlyProbe>::layout().fields[0].read);
  EXPECT_FALSE(wire::WireRecord<ReadOnlyProbe>::layout().fields[0].write);
}

TEST(Layout, ATupleIsWrittenAsAnArrayAndCellsByTheKindTheyHold) {
  // 2.0 must keep its decimal point in the text, or it would look the same as an integer cell.
  const PairProbe pair{{3, std::nullopt, {}, 1800}, {std::monostate{}, std::int64_t{-2}, 2.0, 0.25, std::string("x")}};
  std::string text;
  wire::write_result(text, std::vector{pair});
  EXPECT_EQ(text, R"([[{"paise":3,"note":null,"modes":[],"rate_bp":1800},[null,-2,2.0,0.25,"x"]]])");

  // The shape comes from the type alone, without a value, and its parts are reached through
  // functions that are called when needed.
  const wire::Shape& shape = wire::result_shape<PairProbe>();
  EXPECT_EQ(shape.kind, wire::Shape::Kind::Tuple);
  std::vector<wire::FieldShape> fields;
  shape.fields(fields);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].shape().kind, wire::Shape::Kind::Record);
  // The second field is a list, so element steps from the list to the shape of one cell.
  const wire::Shape& cell = fields[1].shape().element();
  ASSERT_EQ(cell.kind, wire::Shape::Kind::Union);
  std::vector<wire::Shape::Kind> kinds;
  for (wire::ShapeOf alternative : cell.alternatives) kinds.push_back(alternative().kind);
  // Number appears twice because the integer and the double are separate alternatives of the same
  // kind.
  EXPECT_EQ(kinds, (std::vector{wire::Shape::Kind::Null, wire::Shape::Kind::Number, wire::Shape::Kind::Number,
                                wire::Shape::Kind::Text}));
}

TEST(Layout, RepeatedKeysCountOnlyAmongTheRecordsOwn) {
  // Adds by hand the marker that parse_json_text leaves in nested objects, so the reader is tested
  // without the parser. The object comes in by value, and the caller's copy stays unmarked.
  auto marked = [](Json object, std::vector<std::string> repeated) {
    object[std::string(wire::kRepeatedKeysMember)] = std::move(repeated);
    return object;
  };
  // "paise" is one of the record's fields, so its repeat is an error even though the object holds
  // a single usable value.
  const Json own = marked(Json{{"paise", 1}}, {"paise"});
  EXPECT_EQ(wire::read<wire::Rec<LayoutProbe>>(own).error(), "duplicate field `paise`");
  // "ui" is no field of the record, so neither the key nor its repeat matters.
  const Json ignored = marked(Json{{"paise", 1}, {"ui", 2}}, {"ui"});
  EXPECT_TRUE(wire::read<wire::Rec<LayoutProbe>>(ignored));
  // In a nested record the repeat is that record's, found when it is read.
  const Json nested = Json{{"name", "n"}, {"lines", Json::array({marked(Json{{"paise", 1}}, {"rate_bp"})})}};
  // The inner object does not even hold "rate_bp": the marker alone decides, and the inner
  // record's error comes out of the outer read unchanged.
  EXPECT_EQ(wire::read<wire::Rec<LayoutOuter>>(nested).error(), "duplicate field `rate_bp`");
  // An enum value may also arrive as an object whose key is the variant's name, and a repeat of
  // that key is refused in the same words.
  EXPECT_EQ(wire::read<wire::Enum<domain::PaymentMode>>(marked(Json{{"cash", nullptr}}, {"cash"})).error(),
            "duplicate field `cash`");
}

}  // namespace
}  // namespace rv::app
