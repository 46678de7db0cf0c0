// The prescription-order commands through the dispatcher: the reader of an order's input, the
// frame's order of answers, the guards, and the exact JSON of an order's detail.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "domain/dates.hpp"
#include "test_support/stocked_shop.hpp"

namespace rv {
namespace {

using nlohmann::json;

// Sends hand-written JSON text to the prescription-order commands and follows an order from
// creation through packing and ready to its bill. Bodies are put together as text so that a test
// can send arrays, nulls and gaps exactly as a client might. The fixture holds one fixed request
// id, and create uses it each time, so a test can make one order and a second create answers that
// same order. Versions and ids from one answer feed the next call, which makes the order of the
// steps matter.
class RxOrderCommands : public testing::StockedShopTest {
 protected:
  void SetUp() override {
    StockedShopTest::SetUp();
    stock_shop(1200);
  }
  // Puts the token in front of a fragment of further keys and closes the object. Nothing is
  // escaped and the comma is fixed, so rest must be valid JSON members and may not be empty.
  std::string args(const std::string& token, const std::string& rest) {
    return R"({"token":")" + token + "\"," + rest + "}";
  }
  std::string create(const std::string& token, const std::string& input) {
    return answer_text("create_rx", args(token, R"("request_id":")" + request + R"(","input":)" + input));
  }

  // Also serves as the id of an order, a line or a customer that the shop does not have.
  const std::string request = "0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011";
  // Order and bill numbers carry the current financial year, reckoned from today's date in India,
  // so the expected texts cannot hold a fixed year.
  const std::string fy = domain::financial_year_label(domain::ist_date_from_ms(domain::now_ms()));
};

TEST_F(RxOrderCommands, TheInputIsReadBeforeAnythingElse) {
  // A well-formed line, used for the array form at the end of this test.
  const std::string ok_line = R"({"medicine_id":")" + medicine_id + R"(","units":15})";
  // Missing fields are named in the order source, delivery, lines. The input may also be an array,
  // read by position, and the length reported is the index where reading stopped: three elements
  // give 7, because positions 3 to 6 have defaults and position 7, the delivery, has none. One
  // element stops at 1 and an empty array at 0.
  const struct {
    const char* name;
    std::string input;
    std::string reason;
  } cases[] = {
      {"no source nor delivery", R"({"lines":[]})", "missing field `source`"},
      {"no delivery", R"({"source":"phone","lines":[]})", "missing field `delivery`"},
      {"no lines", R"({"source":"phone","delivery":"pickup"})", "missing field `lines`"},
      {"a capital letter", R"({"source":"phone","delivery":"Pickup","lines":[]})",
       "unknown variant `Pickup`, expected `pickup` or `home`"},
      {"a null date", R"({"source":"phone","delivery":"pickup","due_by":null,"lines":[]})",
       "invalid type: unit value, expected a string"},
      {"three elements", R"(["phone",null,"Meena"])", "invalid length 7, expected struct RxInput with 11 elements"},
      {"one element", R"(["phone"])", "invalid length 1, expected struct RxInput with 11 elements"},
      {"no elements", R"([])", "invalid length 0, expected struct RxInput with 11 elements"},
      {"twelve elements", R"(["phone",null,"","","","","","pickup","","",[],1])",
       "invalid length 12, expected fewer elements in array"},
      {"a number", "5", "invalid type: integer `5`, expected struct RxInput"},
  };
  // A cashier's token would pass the guard; a store user's would not, and the reader still
  // answers first.
  for (const auto& c : cases) {
    // The expected text goes through json and dump because the answer is a JSON string, quotes
    // included.
    EXPECT_EQ(create(store, c.input), json("invalid args `input` for command `create_rx`: " + c.reason).dump())
        << c.name;
  }
  // No order has this id, yet the unknown variant is what gets reported: the arguments are read
  // before the order is looked up.
  EXPECT_EQ(answer_text("move_rx", args(cashier, R"("id":")" + request + R"(","version":1,"to":"shipped","reason":"")")),
            json("invalid args `to` for command `move_rx`: unknown variant `shipped`, expected one of `on_hold`, "
                 "`queue`, `packing`, `ready`, `delivered`, `cancelled`")
                .dump());
  // A missing argument of the command is worded differently from a missing field inside input.
  EXPECT_EQ(answer_text("move_rx", args(cashier, R"("id":")" + request + R"(","version":1,"to":"queue")")),
            json("invalid args `reason` for command `move_rx`: command move_rx missing required key reason").dump());
  // All eleven positions filled: the name is at 2, the delivery at 7 and the lines at 10.
  const std::string array_form = create(cashier, R"(["phone",null,"Meena","","","","","pickup","","",[)" + ok_line + "]]");
  EXPECT_EQ(json::parse(array_form)["order"]["customer_name"], "Meena") << array_form;
}

// The bodies here read without error, so the refusals come from the guard. The ids name nothing in
// the shop, and a store user is told forbidden rather than that the order does not exist.
TEST_F(RxOrderCommands, StoreStaffAreRefusedByEveryCommand) {
  const std::string forbidden = R"({"code":"forbidden","message":"You don't have permission to do this"})";
  const std::string id = R"("id":")" + request + "\"";
  EXPECT_EQ(create(store, R"({"source":"phone","delivery":"pickup","lines":[]})"), forbidden);
  EXPECT_EQ(answer_text("rx_detail", args(store, id)), forbidden);
  EXPECT_EQ(answer_text("update_rx", args(store, id + R"(,"version":1,"input":{"source":"phone","delivery":"pickup","lines":[]})")),
            forbidden);
  EXPECT_EQ(answer_text("move_rx", args(store, id + R"(,"version":1,"to":"queue","reason":"")")), forbidden);
  EXPECT_EQ(answer_text("pack_rx_line", R"({"token":")" + store + R"(","line_id":")" + request + R"(","packed":true})"),
            forbidden);
  // The board takes nothing but the token, and args would leave a comma dangling, so this body is
  // written out.
  EXPECT_EQ(answer_text("rx_board", R"({"token":")" + store + "\"}"), forbidden);
  EXPECT_EQ(answer_text("rx_bill_start", args(store, id)), forbidden);
  EXPECT_EQ(answer_text("repeat_bill", args(store, R"("customer_id":")" + request + "\"")), forbidden);
}

TEST_F(RxOrderCommands, AnOrderIsAnsweredInItsWireForm) {
  // Leaves out the address, patient, prescriber, date and note to show what they become in the
  // answer.
  const std::string input =
      R"({"source":"whatsapp","customer_name":"Meena","customer_phone":"9847012345","delivery":"pickup",)"
      R"("lines":[{"medicine_id":")" + medicine_id + R"(","units":15}]})";
  const json first = json::parse(create(cashier, input));
  const std::string id = first["order"]["id"];
  const json order = first["order"];
  const std::string line_id = first["lines"][0]["id"];
  // Values made by the command (ids, created_at, bill_request_id) are copied from the first
  // answer, and the rest is spelled out. Texts left out come back empty, while customer, sale and
  // bill fields come back null. A new order's status_at equals its created_at, and 15 units at 300
  // give est_total 4500.
  const std::string expected =
      R"({"order":{"id":")" + id + R"(","version":1,"created_at":)" + order["created_at"].dump() +
      R"(,"by_name":"cal","order_no":"PHRX/)" + fy + R"(/000001","bill_request_id":")" +
      order["bill_request_id"].get<std::string>() + R"(","source":"whatsapp","status":"queue","status_at":)" +
      order["created_at"].dump() +
      R"(,"customer_id":null,"customer_name":"Meena","customer_phone":"9847012345","address":"","patient_name":"",)"
      R"("prescriber_name":"","delivery":"pickup","due_by":"","note":"","hold_reason":"","cancel_reason":null,)"
      R"("sale_id":null,"bill_no":null,"bill_total":null,"lines":1,"packed":0,"photos":0,"est_total":4500},)"
      R"("lines":[{"id":")" + line_id + R"(","position":1,"medicine_id":")" + medicine_id +
      R"(","name":"Dolo 650","units":15,"packed":false,"note":"","pack_size":10,"pack_unit":"strip",)"
      R"("loose_unit":"tablet","barcode":"","rack":"A1","stock_units":50}]})";
  EXPECT_EQ(answer_text("rx_detail", args(cashier, R"("id":")" + id + "\"")), expected);
  // The owner repeats the cashier's request, and by_name still says cal: the stored order is
  // answered and no second one is made.
  EXPECT_EQ(create(owner, input), expected) << "a repeated request answers the same order";

  // Ticking the only line moves the order from queue to packing; ready takes a step of its own.
  const json ticked = json::parse(answer_text(
      "pack_rx_line", R"({"token":")" + cashier + R"(","line_id":")" + line_id + R"(","packed":true})"));
  EXPECT_EQ(ticked["order"]["status"], "packing");
  // The version is taken from the tick's answer, as the latest one known, not from the order as
  // created.
  const json ready = json::parse(answer_text(
      "move_rx", args(cashier, R"("id":")" + id + R"(","version":)" + ticked["order"]["version"].dump() +
                                   R"(,"to":"ready","reason":"")")));
  EXPECT_EQ(ready["order"]["status"], "ready");

  const json board = json::parse(answer_text("rx_board", R"({"token":")" + cashier + "\"}"));
  // An assertion, since the checks below index the first card.
  ASSERT_EQ(board["cards"].size(), 1u);
  EXPECT_EQ(board["cards"][0]["column"], "ready");
  EXPECT_EQ(board["cards"][0]["chip"], "For pickup");
  // A cashier's board says that costs are not shown.
  EXPECT_EQ(board["costs"], false);

  const std::string start = answer_text("rx_bill_start", args(cashier, R"("id":")" + id + "\""));
  const json started = json::parse(start);
  EXPECT_EQ(started["bill_request_id"], order["bill_request_id"]);
  // Searched for as text so that the names and order of the party's keys are checked too. The
  // order number travels to the bill in rx_note.
  EXPECT_NE(start.find(R"("party":{"customer_id":null,"customer_name":"Meena","customer_phone":"9847012345","customer_address":"",)"
            R"("customer_gstin":"","customer_state":"","patient_name":"","patient_address":"","prescriber_id":null,)"
            R"("prescriber_name":"","prescriber_reg":"","rx_note":"Order PHRX/)" + fy + R"(/000001"},)"),
            std::string::npos)
      << start;
  EXPECT_EQ(started["lines"][0]["units"], 15);
  EXPECT_EQ(started["lines"][0]["medicine"]["name"], "Dolo 650");
  EXPECT_EQ(started["skipped"], json::array());
  // A customer with no bill to repeat gives null, not an error.
  EXPECT_EQ(answer_text("repeat_bill", args(cashier, R"("customer_id":")" + request + "\"")), "null");
}

TEST_F(RxOrderCommands, AnOrderWhoseBillWasCancelledIsBilledAgain) {
  const json created = json::parse(create(cashier, R"({"source":"phone","customer_name":"Meena","customer_phone":"9847012345",)"
                                                       R"("delivery":"pickup","lines":[{"medicine_id":")" +
                                                       medicine_id + R"(","units":15}]})"));
  ASSERT_TRUE(created.is_object()) << created.dump();
  const std::string id = created["order"]["id"];
  // Remembered to show later that cancelling the bill gives the order another one.
  const std::string first_request = created["order"]["bill_request_id"];
  // The photo is filed under the order's bill_request_id, not under the order's own id, so it has
  // to move when that id changes.
  ASSERT_TRUE(client.call("rx_add", {{"token", cashier}, {"request_id", first_request}, {"image_b64", "/9j/QkI="}}).ok);
  const json ticked = client.call("pack_rx_line", {{"token", cashier}, {"line_id", created["lines"][0]["id"]},
                                                   {"packed", true}}).value;
  ASSERT_TRUE(client.call("move_rx", {{"token", cashier}, {"id", id}, {"version", ticked["order"]["version"]},
                                      {"to", "ready"}, {"reason", ""}}).ok);
  // Reads the request id and the party afresh on each call, so the second billing goes out under
  // the order's new id. The payment covers 15 units at 300, which is 4500.
  auto bill_order = [&]() {
    const json start = client.call("rx_bill_start", {{"token", cashier}, {"id", id}}).value;
    const json input = {{"request_id", start["bill_request_id"]},
                        {"party", start["party"]},
                        {"lines", {{{"medicine_id", medicine_id}, {"units", 15}}}},
                        {"payments", {{{"mode", "cash"}, {"amount", 4500}}}}};
    return client.call("post_bill", {{"token", cashier}, {"input", input}});
  };
  const auto first = bill_order();
  ASSERT_TRUE(first.ok) << first.value.dump();
  ASSERT_TRUE(client.call("cancel_bill", {{"token", owner}, {"id", first.value["sale"]["id"]},
                                          {"version", first.value["sale"]["version"]}, {"reason", "Wrong price"}})
                  .ok);

  // The cancellation alone brings the order back: no command on the order was called in between.
  const json back = client.call("rx_detail", {{"token", cashier}, {"id", id}}).value["order"];
  EXPECT_EQ(back["status"], "ready");
  EXPECT_EQ(back["sale_id"], nullptr);
  EXPECT_NE(back["bill_request_id"], first_request) << "the old request id names the cancelled bill";
  EXPECT_EQ(back["photos"], 1) << "the photos follow the order";
  // The photo is found under the new id, so it was carried over along with the order.
  EXPECT_EQ(client.call("rx_list", {{"token", cashier}, {"request_id", back["bill_request_id"]}}).value.size(), 1u);

  const auto second = bill_order();
  ASSERT_TRUE(second.ok) << second.value.dump();
  EXPECT_EQ(second.value["sale"]["status"], "posted");
  // The cancelled bill keeps number 000001, and the next bill does not reuse it.
  EXPECT_EQ(second.value["sale"]["bill_no"], "PH/" + fy + "/000002");
  EXPECT_EQ(second.value["rx"].size(), 1u);
  // Posting the bill marks the order delivered and links the sale; move_rx is not called for it.
  const json delivered = client.call("rx_detail", {{"token", cashier}, {"id", id}}).value["order"];
  EXPECT_EQ(delivered["status"], "delivered");
  EXPECT_EQ(delivered["sale_id"], second.value["sale"]["id"]);
  EXPECT_EQ(delivered["bill_no"], "PH/" + fy + "/000002");
}

}  // namespace
}  // namespace rv
