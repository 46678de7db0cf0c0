// The medicine and stock commands through the dispatcher: their exact answers, the frame's
// order of refusals, and who sees costs.
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "domain/dates.hpp"
#include "test_support/shop_commands.hpp"

namespace rv {
namespace {

using nlohmann::json;

// Signs in a store keeper, a pharmacist and a cashier next to the base fixture's owner, then
// drives the commands by name with JSON arguments. A test builds input with medicine_input, saves
// it with create, and feeds the returned id to later calls, so the order of calls matters: stock,
// batch version and medicine version carry over from one step to the next. Replies are mostly
// compared as text, because parsing into nlohmann::json sorts the keys and would hide a change in
// field order.
class MedicineCommands : public rv::testing::ShopCommandTest {
 protected:
  void SetUp() override {
    // A fatal assertion in the base SetUp returns from that function alone. The macro ends this
    // one too, so no staff are added to a shop that failed to start.
    ASSERT_NO_FATAL_FAILURE(ShopCommandTest::SetUp());
    // The first argument comes back as by_name in the stock moves, so renaming "sam" breaks the
    // expected JSON further down.
    store = settled_staff("sam", "store");
    pharmacist = settled_staff("pia", "pharmacist");
    cashier = settled_staff("cal", "cashier");
  }
  // Gives a complete input, with every required field present, so a test can change one thing at a
  // time. Some values are left for the command to settle: the blank product_type is answered as
  // "medicine", the blank pack_unit as "strip", and the barcode "8901 0001" loses its space.
  static json medicine_input(const std::string& name) {
    return {{"name", name},        {"manufacturer", "Micro Labs"}, {"salt", "Paracetamol 650mg"},
            {"category", ""},      {"product_type", ""},           {"storage", ""},
            {"schedule", "none"},  {"pack_unit", ""},              {"pack_label", "Strip of 15"},
            {"pack_size", 15},     {"loose_unit", "tablet"},       {"sell_loose", true},
            {"hsn", "3004"},       {"gst_rate_bp", 1200},          {"barcode", "8901 0001"},
            {"sku", ""},           {"rack", "A1"},                 {"reorder_units", 30}};
  }
  // Saves a new medicine, which is what the null id means; an edit passes [id, version] instead.
  // EXPECT is used because gtest's fatal assertions need a void function. A refusal is therefore
  // recorded here and an empty id returned, and the calling test carries on.
  std::string create(const json& input) {
    auto reply = client.call("save_medicine", {{"token", store}, {"id", nullptr}, {"input", input}});
    EXPECT_TRUE(reply.ok) << reply.value.dump();
    return reply.ok ? reply.value.get<std::string>() : "";
  }

  // Repeats whole strings, because std::string(n, c) repeats a single byte and "é" takes two in
  // UTF-8. A count of zero or less gives an empty string.
  static std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  }

  // Session tokens, passed as "token" in each call; the role behind the token decides between an
  // answer and a refusal.
  std::string store, pharmacist, cashier;
};

// Follows one medicine through opening stock, a write-off, the detail, summaries, search, a batch
// edit, switching off and a last save. Each version number used later is the one the earlier steps
// left behind.
TEST_F(MedicineCommands, AMedicineFromSaveToDetail) {
  // The stray spaces are deliberate: the detail must show "Dolo 650", trimmed and with the inner
  // run reduced to one space.
  const std::string id = create(medicine_input("  Dolo   650 "));
  // Two packs of 15 and 3 loose tablets open the batch with 2 × 15 + 3 = 33 units. The batch
  // number is stored as "DL 01", the expiry month becomes its last day, 2099-12-31, and the sale
  // price, not given here, comes out equal to the MRP of 3200.
  const std::string batch = client.call("add_opening_stock", {{"token", store},
                                                              {"input",
                                                               {{"medicine_id", id}, {"batch_no", " dl 01 "},
                                                                {"expiry", "12/2099"}, {"mrp", 3200},
                                                                {"cost", 2500}, {"packs", 2}, {"loose", 3}}}})
                                  .value.get<std::string>();
  // A write-off takes a negative quantity, and the answer is the balance that remains: 33 - 3 =
  // 30.
  EXPECT_EQ(answer("adjust_stock", {{"token", store},
                                    {"input", {{"batch_id", batch}, {"kind", "write_off"}, {"qty_units", -3},
                                               {"reason", "torn strip"}}}}),
            "30");

  // This first read supplies the values that can't be known beforehand: move ids, timestamps and
  // today's date. The second read below is then compared in full.
  const json detail = client.call("medicine_detail", {{"token", store}, {"id", id}}).value;
  const std::string today = detail["today"];
  const json moves = detail["moves"];
  // Stops before moves[0] and moves[1] are read, since indexing a const json array past its end is
  // undefined.
  ASSERT_EQ(moves.size(), 2u);
  // Moves run newest first, so the write-off with balance 30 precedes the opening with balance 33.
  // The batch is at version 3 after the two stock steps while the medicine is still at 1: stock
  // changes don't touch the medicine's version. Numbers are spliced in with dump(), ids as plain
  // text between quotes.
  const std::string expected =
      R"({"medicine":{"id":")" + id + R"(","name":"Dolo 650","manufacturer":"Micro Labs",)"
      R"("salt":"Paracetamol 650mg","category":"","product_type":"medicine","storage":"","schedule":"none",)"
      R"("pack_unit":"strip","pack_label":"Strip of 15","pack_size":15,"loose_unit":"tablet","sell_loose":true,)"
      R"("hsn":"3004","gst_rate_bp":1200,"barcode":"89010001","sku":"","rack":"A1","reorder_units":30,)"
      R"("active":true,"version":1,"stock_units":30,"nearest_expiry":"2099-12-31","mrp":3200,"sale":3200},)"
      R"("batches":[{"id":")" + batch + R"(","medicine_id":")" + id + R"(","batch_no":"DL 01",)"
      R"("expiry":"2099-12-31","mfg_date":null,"mrp":3200,"sale":3200,"cost":2500,"qty_units":30,"version":3,)"
      R"("created_at":)" + detail["batches"][0]["created_at"].dump() + R"(}],)"
      R"("moves":[{"id":)" + moves[0]["id"].dump() + R"(,"at":)" + moves[0]["at"].dump() +
      R"(,"batch_id":")" + batch + R"(","batch_no":"DL 01","kind":"write_off","qty_units":-3,"balance_after":30,)"
      R"("reason":"torn strip","by_name":"sam","ref_entity":null,"ref_id":null},)"
      R"({"id":)" + moves[1]["id"].dump() + R"(,"at":)" + moves[1]["at"].dump() +
      R"(,"batch_id":")" + batch + R"(","batch_no":"DL 01","kind":"opening","qty_units":33,"balance_after":33,)"
      R"("reason":"","by_name":"sam","ref_entity":null,"ref_id":null}],)"
      R"("can_change_pack":false,"today":")" + today + R"("})";
  EXPECT_EQ(answer("medicine_detail", {{"token", store}, {"id", id}}), expected);
  // The date must come from the same conversion the test uses here, ist_date_from_ms, and not from
  // the UTC day, which differs for part of each day.
  EXPECT_EQ(today, domain::format_date(domain::ist_date_from_ms(domain::now_ms())));

  // Costs are for admin and store only.
  const json seen = client.call("medicine_detail", {{"token", pharmacist}, {"id", id}}).value;
  // The cost key stays in the batch with a null value, so the shape of the answer is the same for
  // each role.
  EXPECT_EQ(seen["batches"][0]["cost"], nullptr);
  // 30 units are 2 packs, so the MRP value is 2 × 3200 = 6400. The medicine counts as low because
  // its stock equals the reorder level of 30; being below it isn't required.
  EXPECT_EQ(answer("stock_summary", {{"token", cashier}}),
            R"({"medicines":1,"low":1,"out":0,"expiring":0,"expired":0,"value_cost":null,"value_mrp":6400})");
  // The same summary for the owner fills in the cost: 2 packs × 2500 = 5000.
  EXPECT_EQ(answer("stock_summary", {{"token", owner}}),
            R"({"medicines":1,"low":1,"out":0,"expiring":0,"expired":0,"value_cost":5000,"value_mrp":6400})");

  // The barcode is searched in its stored form, without the space it was entered with.
  const json page = client.call("list_medicines", {{"token", cashier},
                                                   {"query", {{"q", "89010001"}, {"filter", "all"},
                                                              {"limit", 12}, {"offset", 0}}}}).value;
  EXPECT_EQ(page["total"], 1);
  // A list row carries the same fields and values as the medicine in the detail. Both sides are
  // parsed here, so key order isn't compared.
  EXPECT_EQ(page["rows"][0], json::parse(expected)["medicine"]);
  // The query may also be an array filled by position. It needs five values, the third being an
  // optional one that the map form above leaves out.
  EXPECT_EQ(answer("list_medicines", {{"token", cashier}, {"query", json::array({"zzz", "all", nullptr, 12, 0})}}),
            R"({"rows":[],"total":0})");

  // Version 3 is the one the detail reported for this batch; reading the detail and searching
  // haven't moved it.
  EXPECT_EQ(answer("update_batch", {{"token", store},
                                    {"input", {{"batch_id", batch}, {"version", 3}, {"batch_no", "DL 01"},
                                               {"expiry", "12/2099"}, {"mrp", 3300}, {"sale", 3300}, {"cost", 2500}}}}),
            "null");
  // The medicine is still at version 1 here, and this switch raises it to 2, which the next save
  // relies on.
  EXPECT_EQ(answer("set_medicine_active", {{"token", store}, {"id", id}, {"version", 1}, {"active", false}}),
            "null");
  // Saving with the key [id, 2] works on a switched-off medicine and answers the same id, so it is
  // an edit and not a second product.
  EXPECT_EQ(answer("save_medicine", {{"token", store}, {"id", {id, 2}}, {"input", medicine_input("Dolo 650")}}),
            json(id).dump());
}

// Pins which refusal wins when several could apply: missing or malformed arguments come before the
// token is looked up, then sign-in and permission, then the checks on content and stored records.
// That is why many argument cases can use the meaningless token "x".
TEST_F(MedicineCommands, RefusalsComeInTheFrameOrder) {
  const std::string id = create(medicine_input("Dolo 650"));
  // Unlike settled_staff, this leaves the account on its first password, so the token is valid but
  // the command is refused until the password is changed.
  add_staff("new", "store");
  const std::string fresh = sign_in("new", "password1");
  // Well formed but belonging to no row, so it passes argument parsing and reaches the lookup.
  const std::string missing = "0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f506";
  // The search limit counts characters as typed: "dolo" and 97 spaces make 101 and are refused,
  // while 100 "é" pass although they are 200 bytes. "DOLO-650" counts as a duplicate of "Dolo
  // 650", so case and the dash don't distinguish products. The positive write-off names an unknown
  // batch and is still refused for its sign, which shows that the sign is checked before the batch
  // is looked up.
  const struct {
    const char* name;
    const char* command;
    json args;
    std::string answer;
  } cases[] = {
      {"no token", "list_medicines", {{"query", {{"q", ""}}}},
       R"("invalid args `token` for command `list_medicines`: command list_medicines missing required key token")"},
      {"no query", "list_medicines", {{"token", "x"}},
       R"("invalid args `query` for command `list_medicines`: command list_medicines missing required key query")"},
      {"null text", "list_medicines", {{"token", "x"}, {"query", {{"q", nullptr}, {"filter", "all"}, {"limit", 1}, {"offset", 0}}}},
       R"("invalid args `query` for command `list_medicines`: invalid type: unit value, expected a string")"},
      {"unknown filter", "list_medicines", {{"token", "x"}, {"query", {{"q", ""}, {"filter", "soon"}, {"limit", 1}, {"offset", 0}}}},
       R"("invalid args `query` for command `list_medicines`: unknown variant `soon`, expected one of `all`, `low`, `out`, `expiring`, `expired`, `inactive`")"},
      {"four-value array", "list_medicines", {{"token", "x"}, {"query", json::array({"", "all", 1, 0})}},
       R"("invalid args `query` for command `list_medicines`: invalid type: integer `1`, expected string or map")"},
      {"unknown token", "list_medicines", {{"token", "x"}, {"query", {{"q", ""}, {"filter", "all"}, {"limit", 1}, {"offset", 0}}}},
       R"({"code":"unauthenticated","message":"Please sign in"})"},
      {"search text of 101 characters, mostly spaces", "list_medicines",
       {{"token", cashier}, {"query", {{"q", "dolo" + std::string(97, ' ')}, {"filter", "all"}, {"limit", 12}, {"offset", 0}}}},
       R"({"code":"validation","message":"Search text is too long"})"},
      {"search text of 100 characters", "list_medicines",
       {{"token", cashier}, {"query", {{"q", repeated("é", 100)}, {"filter", "all"}, {"limit", 12}, {"offset", 0}}}},
       R"({"rows":[],"total":0})"},
      {"temporary password", "stock_summary", {{"token", fresh}},
       R"({"code":"forbidden","message":"Change your password first"})"},
      {"unknown medicine", "medicine_detail", {{"token", cashier}, {"id", missing}},
       R"({"code":"not_found","message":"medicine not found"})"},
      {"medicine id not a uuid", "medicine_detail", {{"token", cashier}, {"id", "dolo"}},
       R"("invalid args `id` for command `medicine_detail`: UUID parsing failed: invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `o` at 2")"},
      {"cashier saves", "save_medicine", {{"token", cashier}, {"input", medicine_input("X")}},
       R"({"code":"forbidden","message":"You don't have permission to do this"})"},
      {"missing field", "save_medicine", {{"token", store}, {"input", {{"name", "X"}}}},
       R"("invalid args `input` for command `save_medicine`: missing field `manufacturer`")"},
      {"id of one element", "save_medicine", {{"token", store}, {"id", {id}}, {"input", medicine_input("X")}},
       R"("invalid args `id` for command `save_medicine`: invalid length 1, expected a tuple of size 2")"},
      {"duplicate product", "save_medicine", {{"token", store}, {"input", medicine_input("DOLO-650")}},
       R"({"code":"validation","message":"“Dolo 650” by Micro Labs is already in the list"})"},
      {"stale version", "save_medicine", {{"token", store}, {"id", {id, 9}}, {"input", medicine_input("Dolo 650")}},
       R"({"code":"conflict","message":"record was changed by someone else; reload and try again"})"},
      {"pharmacist adds stock", "add_opening_stock",
       {{"token", pharmacist}, {"input", {{"medicine_id", id}, {"batch_no", "B"}, {"expiry", "08/27"}, {"mrp", 100}, {"packs", 1}, {"loose", 0}}}},
       R"({"code":"forbidden","message":"You don't have permission to do this"})"},
      {"negative packs", "add_opening_stock",
       {{"token", store}, {"input", {{"medicine_id", id}, {"batch_no", "B"}, {"expiry", "08/27"}, {"mrp", 100}, {"packs", -1}, {"loose", 0}}}},
       R"("invalid args `input` for command `add_opening_stock`: invalid value: integer `-1`, expected u64")"},
      {"bad expiry", "add_opening_stock",
       {{"token", store}, {"input", {{"medicine_id", id}, {"batch_no", "B"}, {"expiry", "13/27"}, {"mrp", 100}, {"packs", 1}, {"loose", 0}}}},
       R"({"code":"validation","message":"Expiry “13/27” — use MM/YY, e.g. 08/27"})"},
      {"adjust an unknown batch", "adjust_stock",
       {{"token", store}, {"input", {{"batch_id", missing}, {"kind", "adjust"}, {"qty_units", 1}, {"reason", "found"}}}},
       R"({"code":"not_found","message":"batch not found"})"},
      {"adding write-off", "adjust_stock",
       {{"token", store}, {"input", {{"batch_id", missing}, {"kind", "write_off"}, {"qty_units", 1}, {"reason", "x"}}}},
       R"({"code":"validation","message":"A write-off removes stock"})"},
      {"switch on a missing medicine", "set_medicine_active",
       {{"token", store}, {"id", missing}, {"version", 1}, {"active", true}},
       R"({"code":"not_found","message":"medicine not found"})"},
      {"edit an unknown batch", "update_batch",
       {{"token", store}, {"input", {{"batch_id", missing}, {"version", 1}, {"batch_no", "B"}, {"expiry", "08/27"}, {"mrp", 100}, {"sale", 100}}}},
       R"({"code":"not_found","message":"batch not found"})"},
  };
  // EXPECT lets the remaining cases run after a mismatch, and the name tells which one failed. The
  // cases share one shop, so a new case mustn't change the medicine that the duplicate and
  // stale-version cases depend on.
  for (const auto& c : cases) EXPECT_EQ(answer(c.command, c.args), c.answer) << c.name;
  // Sent as raw text because a json object can't hold the same key twice; the duplicate would be
  // gone before the command saw it.
  EXPECT_EQ(answer_text("save_medicine", R"({"token":")" + store + R"(","input":{"name":"a","name":"b"}})"),
            R"("invalid args `input` for command `save_medicine`: duplicate field `name`")");
}

// Checks how the built-in list marks medicines already in the shop, how picks are counted, and
// that a cashier can neither read the list nor add from it.
TEST_F(MedicineCommands, StarterCatalogueThroughTheDispatcher) {
  // Saved first so that entry 0 is reported as present. Its tax rate of 1200 differs from the 500
  // in the list, so the match doesn't depend on the rate.
  create(medicine_input("Dolo 650"));
  const json list = client.call("starter_list", {{"token", store}}).value;
  // Indexes run from 0 to 104, which makes 105 the first pick out of range below. The fatal check
  // also guards list[11].
  ASSERT_EQ(list.size(), 105u);
  EXPECT_TRUE(answer("starter_list", {{"token", store}})
                  .starts_with(R"([{"index":0,"name":"Dolo 650","salt":"Paracetamol 650mg","manufacturer":"Micro Labs",)"
                               R"("pack_label":"Strip of 15","category":"Analgesic","schedule":"none","gst_rate_bp":500,)"
                               R"("present":true},{"index":1,)"));
  EXPECT_EQ(list[11]["schedule"], "h1");
  // Pick 0 is already in the shop and the second 1 repeats the first, so one medicine is added and
  // two picks are skipped.
  EXPECT_EQ(answer("add_starter", {{"token", store}, {"picks", {0, 1, 1}}}), R"({"added":1,"skipped":2})");
  EXPECT_EQ(answer("add_starter", {{"token", store}, {"picks", {105}}}),
            R"({"code":"validation","message":"That medicine is not on the list"})");
  // Even with nothing to add, the role is refused; an empty list isn't answered with zero counts.
  EXPECT_EQ(answer("add_starter", {{"token", cashier}, {"picks", json::array()}}),
            R"({"code":"forbidden","message":"You don't have permission to do this"})");
  EXPECT_EQ(answer("starter_list", {{"token", cashier}}),
            R"({"code":"forbidden","message":"You don't have permission to do this"})");
}

// Types operators and wildcards into the search box and expects them to be handled as ordinary
// text.
TEST_F(MedicineCommands, SearchTextWithFullTextSyntaxNeitherFailsNorMatchesAll) {
  create(medicine_input("Dolo 650"));
  // A second product with its own name, maker, salt and no barcode gives "matches everything" a
  // total of 2, which the check below can tell from a harmless single match.
  json other = medicine_input("Azee 500");
  other["manufacturer"] = "Cipla";
  other["salt"] = "Azithromycin";
  other["barcode"] = "";
  create(other);
  // Quotes, *, -, NEAR, OR and the colon have a meaning in full-text queries, % and _ are LIKE
  // wildcards, and the backslash is a common escape. The last two entries mix them, once with a
  // letter on each side.
  for (const char* typed : {"\"", "*", "-", "NEAR", "OR", ":", "%", "_", "\\", "\" * - NEAR OR : % _ \\", "a\"b*"}) {
    auto reply = client.call("list_medicines", {{"token", cashier},
                                                {"query", {{"q", typed}, {"filter", "all"}, {"limit", 12}, {"offset", 0}}}});
    // Fatal, because an error reply has no total to read on the next line.
    ASSERT_TRUE(reply.ok) << typed << ": " << reply.value.dump();
    EXPECT_LT(reply.value["total"].get<int>(), 2) << typed;
  }
}

}  // namespace
}  // namespace rv
