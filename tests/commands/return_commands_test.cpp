// Returns, the same-day cancellation and the day close through the dispatcher: who may do
// what, the answers' shapes, and a return saved once for a repeated request.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "storage/identity.hpp"
#include "test_support/stocked_shop.hpp"

namespace rv {
namespace {

using nlohmann::json;

// Sells one bill and then takes it through the three things that can follow it: a return, a
// cancellation and the day close. The setup posts 10 units for 3000 in cash as the cashier and
// keeps the answered sale, whose id and version the tests pass on. Amounts are whole paise, so one
// unit sells at 300. Each test pairs a refusal by role with the same or a like call from someone
// allowed. Where an answer's shape matters it is compared as text, because parsed JSON would hide
// the order of its keys.
class ReturnCommands : public rv::testing::StockedShopTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StockedShopTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(stock_shop(0));
    // The extra pair of braces around the line and the payment makes each a list of one object;
    // without it the JSON library would build a plain object.
    const json input = {{"request_id", storage::new_row_id().text()},
                        {"lines", {{{"medicine_id", medicine_id}, {"units", 10}}}},
                        {"payments", {{{"mode", "cash"}, {"amount", 3000}}}}};
    auto bill = client.call("post_bill", {{"token", cashier}, {"input", input}});
    ASSERT_TRUE(bill.ok) << bill.value.dump();
    sale = bill.value["sale"];
  }

  // Builds a return against the first line of the bill, counted from 0. The null refund_mode and
  // expected_total leave both to the command. The caller supplies the request id, because whether
  // it is new or repeated decides what post_return does.
  json return_input(std::int64_t units, const std::string& request_id) const {
    return {{"request_id", request_id}, {"sale_id", sale["id"]},  {"lines", {{{"line", 0}, {"units", units}, {"restock", true}}}},
            {"reason", "Not needed"},   {"refund_mode", nullptr}, {"expected_total", nullptr}};
  }

  json sale;
};

TEST_F(ReturnCommands, AReturnIsQuotedSavedOnceAndPrinted) {
  EXPECT_EQ(answer("quote_return", {{"token", cashier}, {"input", return_input(4, storage::new_row_id().text())}}),
            R"({"code":"forbidden","message":"You don't have permission to do this"})")
      << "a cashier takes no returns";
  const std::string pharmacist = settled_staff("pia", "pharmacist");
  const std::string quote_text =
      answer("quote_return", {{"token", pharmacist}, {"input", return_input(4, storage::new_row_id().text())}});
  const json quote = json::parse(quote_text);
  // The batch id is not known beforehand, so it is copied from the quote itself; the rest is
  // fixed. Four of the ten units at 300 give 1200, with no tax and nothing to round.
  EXPECT_EQ(quote_text,
            R"({"lines":[{"line":0,"medicine_id":")" + medicine_id + R"(","batch_id":)" +
                quote["lines"][0]["batch_id"].dump() +
                R"(,"name":"Dolo 650","batch_no":"B1","units":4,"restock":true,"calc":{"gross":1200,"discount":0,"taxable":1200,"cgst":0,"sgst":0,"igst":0,"total":1200}}],)"
                R"("totals":{"gross":1200,"discount":0,"taxable":1200,"cgst":0,"sgst":0,"igst":0,"round_off":0,"total":1200},)"
                R"("to_khata":0,"refunded":1200,"credit_note":false,"title":"Sale return"})");

  // Kept in a variable because the same id is sent again below.
  const std::string request = storage::new_row_id().text();
  const std::string saved = answer("post_return", {{"token", pharmacist}, {"input", return_input(4, request)}});
  const json ret = json::parse(saved);
  // No refund mode was sent, and the bill had been paid in cash.
  EXPECT_EQ(ret["refund_mode"], "cash");
  EXPECT_EQ(ret["by_name"], "pia");
  // The repeat asks for 1 unit instead of 4 and still gets the first answer word for word: the
  // request id decides, not the new input.
  EXPECT_EQ(answer("post_return", {{"token", pharmacist}, {"input", return_input(1, request)}}), saved);

  // A cashier may print a return though not take one, so printed_by and by_name differ.
  const json print = client.call("return_print", {{"token", cashier}, {"id", ret["id"]}}).value;
  EXPECT_EQ(print["title"], "Sale return");
  EXPECT_EQ(print["ret"], ret);
  EXPECT_EQ(print["printed_by"], "cal");
  EXPECT_EQ(print["party"]["customer_id"], nullptr);
  EXPECT_EQ(answer("return_print", {{"token", store}, {"id", ret["id"]}}),
            R"({"code":"forbidden","message":"You don't have permission to do this"})");
  // An input holding just the request id is refused by the reader, which names sale_id as the
  // field it lacks.
  EXPECT_EQ(answer("post_return", {{"token", pharmacist}, {"input", {{"request_id", request}}}}),
            R"("invalid args `input` for command `post_return`: missing field `sale_id`")");
}

TEST_F(ReturnCommands, OnlyAnAdminCancelsAndTheBillComesBackCancelled) {
  const json args = {{"token", cashier}, {"id", sale["id"]}, {"version", sale["version"]}, {"reason", "Billed twice"}};
  EXPECT_EQ(answer("cancel_bill", args), R"({"code":"forbidden","message":"You don't have permission to do this"})");
  // Just the token changes between the two calls, so the role alone explains the different
  // answers.
  json mine = args;
  mine["token"] = owner;
  const json cancelled = client.call("cancel_bill", mine).value;
  EXPECT_EQ(cancelled["sale"]["status"], "cancelled");
  EXPECT_EQ(cancelled["sale"]["cancel_reason"], "Billed twice");
  // Ten units at a cost of 200 each.
  EXPECT_EQ(cancelled["lines"][0]["cost"], 2000) << "the owner sees costs";
  // The setup's bill was made today, and once cancelled it no longer counts among the day's bills.
  EXPECT_EQ(client.call("sales_today", {{"token", cashier}}).value["bills"], 0);
}

TEST_F(ReturnCommands, TheDayIsClosedAndListedToAllButTheStore) {
  EXPECT_EQ(answer("day_close_preview", {{"token", store}}),
            R"({"code":"forbidden","message":"You don't have permission to do this"})");
  const json preview = client.call("day_close_preview", {{"token", cashier}, {"date", nullptr}}).value;
  // The whole of the setup's cash bill; nothing was refunded in this test.
  EXPECT_EQ(preview["day"]["cash_net"], 3000);
  EXPECT_EQ(preview["closed"], nullptr);
  EXPECT_EQ(preview["opening_from"], "");
  // The drawer should hold 0 opening plus 3000 net, and 2950 is counted, so it is 50 paise short.
  // The note ok is filled in but does not pass as an explanation.
  const json input = {{"date", ""},   {"opening_cash", 0},    {"counted_cash", 2950}, {"kept_cash", 0},
                      {"note", "ok"}, {"expected_net", 3000}, {"version", nullptr}};
  EXPECT_EQ(answer("close_day", {{"token", cashier}, {"input", input}}),
            R"({"code":"validation","message":"The drawer is short by ₹0.50 — say why in the note"})");
  json noted = input;
  noted["note"] = "Change given twice";
  const json closed = client.call("close_day", {{"token", cashier}, {"input", noted}}).value;
  // Counted less expected, 2950 - 3000, so a shortage is negative.
  EXPECT_EQ(closed["variance"], -50);
  EXPECT_EQ(closed["closed_by"], "cal");
  EXPECT_EQ(closed["reclosed"], false);
  // The list holds this one close exactly as close_day answered it; the refused attempt left no
  // entry.
  EXPECT_EQ(client.call("list_day_closes", {{"token", cashier}}).value, json::array({closed}));
  EXPECT_EQ(answer("list_day_closes", {{"token", store}}),
            R"({"code":"forbidden","message":"You don't have permission to do this"})");
  // A note left out is the reader's refusal, a bare string, unlike the validation object for a
  // note that explains too little.
  json missing = input;
  missing.erase("note");
  EXPECT_EQ(answer("close_day", {{"token", cashier}, {"input", missing}}),
            R"("invalid args `input` for command `close_day`: missing field `note`")");
}

}  // namespace
}  // namespace rv
