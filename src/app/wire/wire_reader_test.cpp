/*
 * Pins down which JSON the wire readers accept and the exact words they refuse the rest with. The
 * tests climb from single values through identifiers and enumerations to whole records, each level
 * relying on the one before. Tables of cases check acceptance or the reason, and separate
 * expectations check the values that were read. Records are tried both as objects and as arrays,
 * because the two forms treat left-out fields differently. The tests share no mutable state, so
 * they can run in any order.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/wire/bill_inputs.hpp"
#include "app/wire/line_inputs.hpp"
#include "app/wire/reader.hpp"
#include "app/wire/uuid_text.hpp"
#include "app/wire/wire_enums.hpp"

namespace rv::app {
namespace {

using wire::Json;

// Text that is not valid JSON throws here, before a reader sees it, so each case must be
// well-formed JSON even when it is meant to be refused.
Json J(const std::string& text) { return Json::parse(text); }

// Already in the 36-character lower-case form in which ids are held, so it serves both as input
// and as the expected text. Its letters make a missed case fold visible.
constexpr const char* kId = "0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f506";

// Reads `text` with K and gives the value's JSON (for comparison) or "!" + the reason.
template <class K>
std::string outcome(const std::string& text) {
  // Success collapses to "ok" whatever was read, so a table row proves acceptance only. Where the
  // value matters, a test dereferences the read itself.
  auto read = K::read(J(text));
  if (!read) return "!" + read.error();
  return "ok";
}

struct KindCase {
  const char* name;
  // JSON source, not the bare value: a string case carries its own escaped quotes, so "\"12\"" is
  // a string and "12" a number.
  const char* json;
  const char* expected;  // "ok" or "!" + reason
};

// The two large cases fail for different reasons. 9223372036854775808 is 2^63, which the JSON
// parser still holds as an unsigned integer, so the reader sees an integer out of range: invalid
// value. 18446744073709551616 is 2^64, which fits no integer type and arrives as a double: invalid
// type. A number written with a point or an exponent is a double too, so 12.0 and 1e3 are refused
// although they are whole.
TEST(WireKinds, I64) {
  const KindCase cases[] = {
      {"whole", "12", "ok"},
      {"negative", "-1", "ok"},
      {"min", "-9223372036854775808", "ok"},
      {"max", "9223372036854775807", "ok"},
      {"one past max", "9223372036854775808",
       "!invalid value: integer `9223372036854775808`, expected i64"},
      {"beyond u64 is a float", "18446744073709551616",
       "!invalid type: floating point `18446744073709552000.0`, expected i64"},
      {"whole float", "12.0", "!invalid type: floating point `12.0`, expected i64"},
      {"fraction", "12.5", "!invalid type: floating point `12.5`, expected i64"},
      {"exponent", "1e3", "!invalid type: floating point `1000.0`, expected i64"},
      {"string", "\"12\"", "!invalid type: string \"12\", expected i64"},
      {"null", "null", "!invalid type: unit value, expected i64"},
      {"bool", "true", "!invalid type: boolean `true`, expected i64"},
      {"array", "[]", "!invalid type: sequence, expected i64"},
      {"object", "{}", "!invalid type: map, expected i64"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<wire::I64>(c.json), c.expected) << c.name;
  // The lowest value has no positive counterpart in 64 bits, so a reader that negated a magnitude
  // could go wrong exactly here.
  EXPECT_EQ(*wire::read_i64(J("-9223372036854775808")), INT64_MIN);
  EXPECT_EQ(*wire::read_i64(J("-100")), -100);
}

TEST(WireKinds, U32AndOthers) {
  // A negative integer has the right type but lies out of range, so it gets invalid value, like
  // 4294967296 (2^32) at the other end. Only a non-integer gets invalid type.
  const KindCase u32[] = {
      {"zero", "0", "ok"},
      {"max", "4294967295", "ok"},
      {"too big", "4294967296", "!invalid value: integer `4294967296`, expected u32"},
      {"negative", "-1", "!invalid value: integer `-1`, expected u32"},
      {"negative five", "-5", "!invalid value: integer `-5`, expected u32"},
      {"fraction", "0.5", "!invalid type: floating point `0.5`, expected u32"},
      {"null", "null", "!invalid type: unit value, expected u32"},
  };
  for (const auto& c : u32) EXPECT_EQ(outcome<wire::U32>(c.json), c.expected) << c.name;
  EXPECT_EQ(*wire::read_u32(J("4294967295")), 4294967295u);

  EXPECT_EQ(outcome<wire::Text>("null"), "!invalid type: unit value, expected a string");
  EXPECT_EQ(outcome<wire::Text>("5"), "!invalid type: integer `5`, expected a string");
  EXPECT_EQ(*wire::read_text(J("\"\u20b9 10\"")), "\u20b9 10");
  EXPECT_EQ(outcome<wire::Flag>("0"), "!invalid type: integer `0`, expected a boolean");
  EXPECT_EQ(outcome<wire::Flag>("\"true\""), "!invalid type: string \"true\", expected a boolean");
  // Whole numbers are welcome where a float is expected; the reverse is refused, as the I64 cases
  // show.
  EXPECT_EQ(*wire::read<wire::F64>(J("20")), 20.0);
  EXPECT_EQ(outcome<wire::F64>("\"1\""), "!invalid type: string \"1\", expected f64");
  EXPECT_EQ(outcome<wire::Opt<wire::I64>>("null"), "ok");
  // Two layers: the arrow goes through the read's success, and has_value() asks about the optional
  // inside. A null is a successful read of nothing.
  EXPECT_FALSE(wire::read<wire::Opt<wire::I64>>(J("null"))->has_value());
  EXPECT_EQ(outcome<wire::ListOf<wire::I64>>("5"), "!invalid type: integer `5`, expected a sequence");
  // The element's own reason comes back unchanged, with no index to tell which element failed.
  EXPECT_EQ(outcome<wire::ListOf<wire::I64>>("[1,2.5]"),
            "!invalid type: floating point `2.5`, expected i64");
  EXPECT_EQ(outcome<wire::Text>(R"("a\"b\n")"), "ok");
  // The raw literal leaves the backslashes to the JSON parser, which yields a quote, a newline and
  // an accented letter. In the description the quote and the newline are escaped again, while the
  // letter stays as it is.
  EXPECT_EQ(wire::describe_found(J(R"("a\"b\n\u00e9")")), "string \"a\\\"b\\n\u00e9\"");
}

TEST(WireKinds, U64) {
  const KindCase cases[] = {
      {"zero", "0", "ok"},
      {"max", "18446744073709551615", "ok"},
      {"negative", "-1", "!invalid value: integer `-1`, expected u64"},
      {"fraction", "2.5", "!invalid type: floating point `2.5`, expected u64"},
      {"string", "\"5\"", "!invalid type: string \"5\", expected u64"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<wire::U64>(c.json), c.expected) << c.name;
  // 2^64 - 1, the largest integer the parser can hold without turning to a double, must survive
  // without passing through a signed type.
  EXPECT_EQ(*wire::read<wire::U64>(J("18446744073709551615")), UINT64_MAX);
}

// 1e20 must be written out as a 1 and twenty zeros before the ".0", and 1.5e-7 with six zeros
// after the point. 0.1 checks that the shortest digits which give the same double are used, not
// its full binary expansion.
TEST(WireKinds, FloatQuoting) {
  const std::pair<double, const char*> cases[] = {
      {12.0, "12.0"}, {12.5, "12.5"}, {-0.25, "-0.25"}, {1e20, "100000000000000000000.0"},
      {1.5e-7, "0.00000015"}, {0.1, "0.1"}, {-3.0, "-3.0"}, {123456.789, "123456.789"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(wire::quote_float(value), text) << text;
}

// The last form has both prefix and digits in capitals, so it passes only because parse_uuid
// lowers the prefix before it asks the row id parser.
TEST(WireIds, FourFormsReadAndWriteLowerHyphenated) {
  const char* forms[] = {
      "0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f506",
      "0190F3A4-5B6C-7D8E-9FA0-B1C2D3E4F506",
      "0190f3a45b6c7d8e9fa0b1c2d3e4f506",
      "{0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f506}",
      "urn:uuid:0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f506",
      "URN:UUID:0190F3A4-5B6C-7D8E-9FA0-B1C2D3E4F506",
  };
  for (const char* form : forms) {
    // Builds the JSON string directly from the text, so the forms need no quotes of their own.
    auto id = wire::read_row_id(Json(form));
    ASSERT_TRUE(id) << form << ": " << id.error();
    EXPECT_EQ(id->text(), kId) << form;
  }
}

// Positions count from 1 and in bytes: the "g" has 35 characters before it and is found at 36, the
// accented letter has 34 and is found at 35. Three hyphens make four groups. In the braced case
// the braces are not counted: 35 characters remain, the last group starts at 24, and 35 - 24 gives
// 11.
TEST(WireIds, FaultsAreDescribed) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "invalid length: expected length 32 for simple format, found 0"},
      {"abc", "invalid length: expected length 32 for simple format, found 3"},
      {"0190f3a4-5b6c-7d8e-9fa0", "invalid group count: expected 5, found 4"},
      {"0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f5", "invalid group length in group 4: expected 12, found 10"},
      {"0190f3a-45b6c-7d8e-9fa0-b1c2d3e4f506", "invalid group length in group 0: expected 8, found 7"},
      {"0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f50g",
       "invalid character: expected an optional prefix of `urn:uuid:` followed by "
       "[0-9a-fA-F-], found `g` at 36"},
      {"{0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f50}", "invalid group length in group 4: expected 12, found 11"},
      {"0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f5\u00e9",
       "invalid character: expected an optional prefix of `urn:uuid:` followed by "
       "[0-9a-fA-F-], found `\u00e9` at 35"},
  };
  for (auto [text, why] : cases) {
    auto parsed = wire::parse_uuid(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), why) << text;
  }
  // parse_uuid gives the bare fault and read_row_id puts the "UUID parsing failed: " in front. A
  // value that is not a string never reaches the UUID parser, so the next reason lacks those
  // words.
  EXPECT_EQ(wire::read_row_id(Json("")).error(),
            "UUID parsing failed: invalid length: expected length 32 for simple format, found 0");
  EXPECT_EQ(wire::read_row_id(Json(5)).error(),
            "invalid type: integer `5`, expected a formatted UUID string");
}

TEST(WireEnums, ReadByNameOrSingleKeyMap) {
  using domain::PaymentMode;
  using K = wire::Enum<PaymentMode>;
  EXPECT_EQ(*K::read(J("\"upi\"")), PaymentMode::Upi);
  EXPECT_EQ(*K::read(J(R"({"credit":null})")), PaymentMode::Credit);
  // For an object the number of keys is checked first, then the name, then the null. So two valid
  // names fail on the count, and "cas" fails on the name. "cheque" is a SupplierPayMode name and
  // must not leak into PaymentMode.
  const KindCase refused[] = {
      {"capitals", "\"Cash\"",
       "!unknown variant `Cash`, expected one of `cash`, `upi`, `card`, `credit`"},
      {"supplier mode", "\"cheque\"",
       "!unknown variant `cheque`, expected one of `cash`, `upi`, `card`, `credit`"},
      {"map with value", R"({"cash":true})", "!invalid type: boolean `true`, expected unit"},
      {"map unknown key", R"({"cas":null})",
       "!unknown variant `cas`, expected one of `cash`, `upi`, `card`, `credit`"},
      {"empty map", "{}", "!invalid value: map, expected map with a single key"},
      {"two keys", R"({"cash":null,"upi":null})", "!invalid value: map, expected map with a single key"},
      {"number", "1", "!invalid type: integer `1`, expected string or map"},
      {"null", "null", "!invalid type: unit value, expected string or map"},
      {"array", "[\"cash\"]", "!invalid type: sequence, expected string or map"},
  };
  for (const auto& c : refused) EXPECT_EQ(outcome<K>(c.json), c.expected) << c.name;

  EXPECT_EQ(*wire::read_enum<domain::SupplierPayMode>(J(R"({"bank":null})")),
            domain::SupplierPayMode::Bank);
  // Two names are joined with "or"; from three on they are listed after "one of".
  EXPECT_EQ(wire::read_enum<SchedulePolicy>(J("\"Warn\"")).error(),
            "unknown variant `Warn`, expected `warn` or `block`");
  EXPECT_EQ(wire::read_enum<StockFilter>(J("\"all\"")).value(), StockFilter::All);
  EXPECT_EQ(wire::read_enum<CountScope>(J("\"low\"")).error(),
            "unknown variant `low`, expected one of `all`, `rack`, `manual`");
  // Schedule has its own wire table, apart from the stored texts, so this fails if the stored "H1"
  // is ever used on the wire.
  EXPECT_EQ(*wire::read_enum<domain::Schedule>(J("\"h1\"")), domain::Schedule::H1);
  EXPECT_EQ(*wire::read_enum<RxStatus>(J("\"on_hold\"")), RxStatus::OnHold);
  EXPECT_EQ(*wire::read_enum<AdjustKind>(J("\"write_off\"")), AdjustKind::WriteOff);

  using Filter = wire::Opt<wire::Enum<DocStatus>>;
  // Null gives an empty filter, which means every status. It is not a refusal.
  EXPECT_EQ(*Filter::read(J("null")), DocStatusFilter{});
  EXPECT_EQ(*Filter::read(J("\"posted\"")), DocStatusFilter{DocStatus::Posted});
}

// wire_name uses the enumerator's number as an index with no range check, so a name left out of a
// table shifts those after it. Late members show this best: ColumnField::Discount is number 19,
// the last of twenty.
TEST(WireEnums, NamesInDeclarationOrder) {
  EXPECT_EQ(wire::wire_name(domain::Schedule::None), "none");
  EXPECT_EQ(wire::wire_name(domain::Supply::NoTax), "no_tax");
  EXPECT_EQ(wire::wire_name(ColumnField::Discount), "discount");
  EXPECT_EQ(wire::wire_name(KhataKind::Adjust), "adjust");
  EXPECT_EQ(wire::wire_name(PoStatus::Cancelled), "cancelled");
  EXPECT_EQ(wire::wire_name(GstReturnKind::Gstr3b), "gstr3b");
  EXPECT_EQ(wire::wire_name(domain::Role::Cashier), "cashier");
  EXPECT_EQ(wire::wire_name(GstMode::Composition), "composition");
}

// ---- records --------------------------------------------------------------------------

// A list of records, as the frame reads a command's lines.
template <class R>
using Lines = wire::ListOf<wire::Rec<R>>;

TEST(WireRecords, BillLineInputForms) {
  std::string id = std::string("\"") + kId + "\"";
  // The unknown key ui_only is passed over, and the absent batch_id and discount_bp take their
  // defaults. The null and array forms below are compared with this result.
  auto object = Lines<BillLineInput>::read(J("[{\"medicine_id\":" + id + ",\"units\":3,\"ui_only\":1}]"));
  ASSERT_TRUE(object) << object.error();
  ASSERT_EQ(object->size(), 1u);
  EXPECT_EQ((*object)[0].units, 3);
  EXPECT_FALSE((*object)[0].batch_id);
  EXPECT_EQ((*object)[0].discount_bp, 0u);

  auto with_null = Lines<BillLineInput>::read(J("[{\"medicine_id\":" + id + ",\"batch_id\":null,\"units\":3}]"));
  ASSERT_TRUE(with_null);
  EXPECT_EQ(*with_null, *object);

  // Array elements go by position: medicine_id, batch_id, units, discount_bp. The last may be left
  // off, but batch_id needs a null to hold its place.
  auto array = Lines<BillLineInput>::read(J("[[" + id + ",null,3]]"));
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(*array, *object);

  // Elements are read from the front, so a bad first element is reported before the array is found
  // to be too short.
  const KindCase refused[] = {
      {"bad id", "[[\"x\",null]]",
       "!UUID parsing failed: invalid character: expected an optional prefix of `urn:uuid:` "
       "followed by [0-9a-fA-F-], found `x` at 1"},
      {"short array", "[[null]]", "!invalid type: unit value, expected a formatted UUID string"},
      {"number element", "[1]", "!invalid type: integer `1`, expected struct BillLineInput"},
      {"not a list", "{}", "!invalid type: map, expected a sequence"},
  };
  for (const auto& c : refused) {
    auto read = Lines<BillLineInput>::read(J(c.json));
    EXPECT_EQ(read ? "ok" : "!" + read.error(), c.expected) << c.name;
  }
  // The 4 is the record's full field count, not the least that is accepted: three elements are
  // enough, as read above.
  EXPECT_EQ(Lines<BillLineInput>::read(J("[[" + id + ",null]]")).error(),
            "invalid length 2, expected struct BillLineInput with 4 elements");
  EXPECT_EQ(Lines<BillLineInput>::read(J("[[" + id + "]]")).error(),
            "invalid length 1, expected struct BillLineInput with 4 elements");
  EXPECT_EQ(Lines<BillLineInput>::read(J("[[" + id + ",null,1,0,9]]")).error(),
            "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(Lines<BillLineInput>::read(J("[{\"medicine_id\":" + id + "}]")).error(),
            "missing field `units`");
  EXPECT_EQ(Lines<BillLineInput>::read(J("[{\"medicine_id\":" + id + ",\"units\":1,\"discount_bp\":-5}]")).error(),
            "invalid value: integer `-5`, expected u32");
  // A default covers an absent key only. An explicit null is read as a value, and u32 has no null.
  EXPECT_EQ(Lines<BillLineInput>::read(J("[{\"medicine_id\":" + id + ",\"units\":1,\"discount_bp\":null}]")).error(),
            "invalid type: unit value, expected u32");
  EXPECT_EQ(Lines<BillLineInput>::read(J("[]"))->size(), 0u);
}

TEST(WireRecords, PaymentsAndPaidNow) {
  // The reader checks type and range, not business sense, so a negative amount passes.
  auto paid = Lines<SalePayment>::read(J(R"([{"mode":"cash","amount":-100}])"));
  ASSERT_TRUE(paid) << paid.error();
  EXPECT_EQ((*paid)[0], (SalePayment{domain::PaymentMode::Cash, -100, ""}));
  EXPECT_EQ(Lines<SalePayment>::read(J(R"([{"mode":"cash","amount":1,"reference":null}])")).error(),
            "invalid type: unit value, expected a string");
  EXPECT_EQ(Lines<SalePayment>::read(J(R"([{"mode":"CASH","amount":1}])")).error(),
            "unknown variant `CASH`, expected one of `cash`, `upi`, `card`, `credit`");
  // The mode is read, then amount is missing at position 1. With an amount, the array below passes
  // and reference becomes empty text.
  EXPECT_EQ(Lines<SalePayment>::read(J(R"([["upi"]])")).error(),
            "invalid length 1, expected struct SalePayment with 3 elements");
  EXPECT_EQ(*Lines<SalePayment>::read(J(R"([["upi",5]])")),
            (std::vector<SalePayment>{{domain::PaymentMode::Upi, 5, ""}}));

  EXPECT_EQ(*wire::Opt<wire::Rec<PaidNow>>::read(J("null")), std::nullopt);
  // An empty object is not null, so it is read as a record and must have its required fields.
  EXPECT_EQ(wire::Opt<wire::Rec<PaidNow>>::read(J("{}")).error(), "missing field `amount`");
  EXPECT_EQ(wire::Opt<wire::Rec<PaidNow>>::read(J("\"cash\"")).error(),
            "invalid type: string \"cash\", expected struct PaidNow");
  auto now = wire::Opt<wire::Rec<PaidNow>>::read(J(R"({"amount":500,"mode":{"cheque":null},"pay_ref":"CH 12"})"));
  ASSERT_TRUE(now) << now.error();
  // The first star opens the read's result, the second the optional.
  EXPECT_EQ(**now, (PaidNow{500, domain::SupplierPayMode::Cheque, "CH 12"}));
}

TEST(WireRecords, PurchaseAndDebitNoteLines) {
  std::string id = std::string("\"") + kId + "\"";
  auto lines = Lines<PurchaseLineInput>::read(J(
      "[{\"medicine_id\":" + id + ",\"batch_no\":\"B1\",\"expiry\":\"2027-03\",\"mrp\":12000,"
      "\"qty\":10,\"rate\":8000}]"));
  ASSERT_TRUE(lines) << lines.error();
  const PurchaseLineInput& line = (*lines)[0];
  EXPECT_EQ(line.free, 0);
  EXPECT_EQ(line.discount_bp, 0u);
  EXPECT_FALSE(line.sale);
  EXPECT_FALSE(line.mfg_date);
  EXPECT_FALSE(line.gst_bp);
  // Eight elements fill positions 0 to 7, and the ninth field cannot be left out of an array, so
  // the reading stops at 8.
  EXPECT_EQ(Lines<PurchaseLineInput>::read(J("[[" + id + ",\"B1\",\"2027-03\",null,1,null,1,0]]")).error(),
            "invalid length 8, expected struct PurchaseLineInput with 11 elements");

  // Both leading nulls are needed to bring 24 to the position of units; the two fields after it
  // may be left off.
  auto debit = Lines<PReturnLineInput>::read(J("[[null,null,24]]"));
  ASSERT_TRUE(debit) << debit.error();
  EXPECT_EQ((*debit)[0], (PReturnLineInput{std::nullopt, std::nullopt, 24, std::nullopt, std::nullopt}));
  EXPECT_EQ(Lines<PReturnLineInput>::read(J("[[null,null]]")).error(),
            "invalid length 2, expected struct PReturnLineInput with 5 elements");
  EXPECT_EQ(Lines<PReturnLineInput>::read(J(R"([{"units":1,"gst_bp":-1}])")).error(),
            "invalid value: integer `-1`, expected u32");

  EXPECT_EQ(*Lines<ReturnLineInput>::read(J(R"([{"line":0,"units":2,"restock":true}])")),
            (std::vector<ReturnLineInput>{{0, 2, true}}));
  EXPECT_EQ(Lines<ReturnLineInput>::read(J(R"([{"line":0,"units":2,"restock":"yes"}])")).error(),
            "invalid type: string \"yes\", expected a boolean");
  // The object gives column before field while the struct holds field first, so this shows that
  // keys are matched by name.
  EXPECT_EQ(*Lines<ColumnMap>::read(J(R"([{"column":3,"field":"mrp"}])")),
            (std::vector<ColumnMap>{{ColumnField::Mrp, 3}}));
  EXPECT_EQ(Lines<ColumnMap>::read(J(R"([["mrp"]])")).error(),
            "invalid length 1, expected struct ColumnMap with 2 elements");
  EXPECT_EQ(Lines<PoLineInput>::read(J("[[" + id + ",2]]"))->at(0).rate, std::nullopt);
  EXPECT_EQ(Lines<RxLineInput>::read(J("[{\"medicine_id\":" + id + ",\"units\":1}]"))->at(0).note, "");
}

TEST(WireRecords, BillInput) {
  std::string rid = std::string("\"") + kId + "\"";
  auto bill = wire::Rec<BillInput>::read(J("{\"request_id\":" + rid + ",\"lines\":[]}"));
  ASSERT_TRUE(bill) << bill.error();
  EXPECT_EQ(bill->party, BillParty{});
  EXPECT_TRUE(bill->lines.empty());
  EXPECT_TRUE(bill->payments.empty());
  EXPECT_EQ(bill->schedule_reason, "");
  EXPECT_FALSE(bill->expected_total);

  // A missing field is reported only once the keys that are present have been read, so most rows
  // can omit request_id and still show their own fault. "array with id only" has one element yet
  // reports 2: party, at position 1, is filled in, and lines, at position 2, is the first that
  // cannot be.
  const KindCase cases[] = {
      // keys are visited in byte order: lines, then payments fails before the missing id shows
      {"bad payments, no id", R"({"payments":5,"lines":[]})",
       "!invalid type: integer `5`, expected a sequence"},
      {"no id", R"({"lines":[]})", "!missing field `request_id`"},
      {"nothing", R"({})", "!missing field `request_id`"},
      {"empty party", R"({"party":{}})", "!missing field `customer_name`"},
      {"null party", R"({"party":null})", "!invalid type: unit value, expected struct BillParty"},
      {"null reason", R"({"schedule_reason":null})", "!invalid type: unit value, expected a string"},
      {"float total", R"({"expected_total":12.0})",
       "!invalid type: floating point `12.0`, expected i64"},
      {"total past i64", R"({"expected_total":9223372036854775808})",
       "!invalid value: integer `9223372036854775808`, expected i64"},
      {"string", R"("bill")", "!invalid type: string \"bill\", expected struct BillInput"},
      {"array with id only", "[\"0190f3a45b6c7d8e9fa0b1c2d3e4f506\"]",
       "!invalid length 2, expected struct BillInput with 6 elements"},
      {"array of seven",
       "[\"0190f3a45b6c7d8e9fa0b1c2d3e4f506\",null,[],[],\"\",null,1]",
       "!invalid type: unit value, expected struct BillParty"},
  };
  for (const auto& c : cases) {
    auto read = wire::Rec<BillInput>::read(J(c.json));
    EXPECT_EQ(read ? "ok" : "!" + read.error(), c.expected) << c.name;
  }
  // With a valid party in place of the null, all six fields are read and only then is the seventh
  // element refused.
  EXPECT_EQ(wire::Rec<BillInput>::read(J("[" + rid + ",{\"customer_name\":\"\",\"customer_phone\":\"\","
                                     "\"customer_address\":\"\",\"customer_gstin\":\"\",\"customer_state\":\"\","
                                     "\"patient_name\":\"\",\"patient_address\":\"\",\"prescriber_name\":\"\","
                                     "\"prescriber_reg\":\"\",\"rx_note\":\"\"},[],[],\"\",null,1]"))
                .error(),
            "invalid length 7, expected fewer elements in array");
  // The party is itself an array inside the array: null for customer_id, then "a" for
  // customer_name. Payments and everything after are left off.
  auto two = wire::Rec<BillInput>::read(J("[" + rid + ",[null,\"a\",\"\",\"\",\"\",\"\",\"\",\"\",null,\"\",\"\",\"\"],[]]"));
  ASSERT_TRUE(two) << two.error();
  EXPECT_EQ(two->party.customer_name, "a");

  EXPECT_EQ(wire::Rec<BillParty>::read(J("[null,\"\",\"\",\"\",\"\",\"\",\"\",\"\",null,\"\",\"\"]")).error(),
            "invalid length 11, expected struct BillParty with 12 elements");
  // Empty text is not null: it goes to the UUID parser and fails there.
  EXPECT_EQ(wire::Rec<BillParty>::read(J(R"({"customer_id":"","customer_name":""})")).error(),
            "UUID parsing failed: invalid length: expected length 32 for simple format, found 0");
  auto ids = wire::Rec<BillInput>::read(J("{\"request_id\":\"{0190F3A4-5B6C-7D8E-9FA0-B1C2D3E4F506}\",\"lines\":[],\"expected_total\":-5}"));
  ASSERT_TRUE(ids) << ids.error();
  EXPECT_EQ(ids->request_id.text(), kId);
  EXPECT_EQ(ids->expected_total, -5);
}

TEST(WireRecords, ReturnInput) {
  std::string rid = std::string("\"") + kId + "\"";
  // Left without its closing brace so that each case can append a refund_mode before closing the
  // object.
  std::string base = "{\"request_id\":" + rid + ",\"sale_id\":" + rid + ",\"lines\":[],\"reason\":\"expired\"";
  auto ret = wire::Rec<ReturnInput>::read(J(base + "}"));
  ASSERT_TRUE(ret) << ret.error();
  EXPECT_FALSE(ret->refund_mode);
  // The optional is compared with a plain value, so an empty one would fail the test as well.
  EXPECT_EQ(wire::Rec<ReturnInput>::read(J(base + ",\"refund_mode\":\"credit\"}"))->refund_mode,
            domain::PaymentMode::Credit);
  EXPECT_FALSE(wire::Rec<ReturnInput>::read(J(base + ",\"refund_mode\":null}"))->refund_mode);
  EXPECT_EQ(wire::Rec<ReturnInput>::read(J(base + ",\"refund_mode\":\"cheque\"}")).error(),
            "unknown variant `cheque`, expected one of `cash`, `upi`, `card`, `credit`");
  // reason, at position 3, is required. Adding it is enough for the next array to pass, with the
  // last two fields left off.
  EXPECT_EQ(wire::Rec<ReturnInput>::read(J("[" + rid + "," + rid + ",[]]")).error(),
            "invalid length 3, expected struct ReturnInput with 6 elements");
  EXPECT_TRUE(wire::Rec<ReturnInput>::read(J("[" + rid + "," + rid + ",[],\"r\"]")));
}

}  // namespace
}  // namespace rv::app
