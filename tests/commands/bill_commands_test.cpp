// The counter's quote and post through the dispatcher: who may bill, who sees costs, and a
// saved bill answered again for a repeated request; the bills list, one bill and its print.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "domain/dates.hpp"
#include "storage/identity.hpp"
#include "test_support/stocked_shop.hpp"

namespace rv {
namespace {

using nlohmann::json;

// Bills one stocked medicine through the dispatcher and follows the saved bill through listing,
// detail, print and cancelling. The base fixture supplies the stock and the owner, cashier and
// store tokens, which the tests compare to see what each role may do. input builds the request
// from the fixture's current request_id, so two posts in one test are repeats unless the id is
// replaced. Amounts are in paise.
class BillCommands : public rv::testing::StockedShopTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StockedShopTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(stock_shop(1200));
  }

  // One line and one cash payment. At 300 paise a unit, 15 units need 4500; a test that wants a
  // shortfall passes less cash.
  json input(std::int64_t units, std::int64_t cash) const {
    return {{"request_id", request_id},
            {"lines", {{{"medicine_id", medicine_id}, {"units", units}}}},
            {"payments", {{{"mode", "cash"}, {"amount", cash}}}}};
  }

  // The test framework builds a new fixture for each test, so every test starts with an unused id.
  std::string request_id = storage::new_row_id().text();
};

TEST_F(BillCommands, QuoteThenPostOnce) {
  const json quote = client.call("quote_bill", {{"token", cashier}, {"input", input(15, 4500)}}).value;
  ASSERT_EQ(quote["lines"].size(), 1u) << quote.dump();
  EXPECT_EQ(quote["lines"][0]["line"]["cost"], nullptr) << "a cashier sees no cost";
  EXPECT_EQ(quote["totals"]["grand_total"], 4500);
  EXPECT_EQ(quote["due"], 0);
  EXPECT_EQ(quote["problems"], json::array());
  const json owner_quote = client.call("quote_bill", {{"token", owner}, {"input", input(15, 4500)}}).value;
  // The same request as the cashier's: only the caller's role decides whether the cost is filled
  // in or null.
  EXPECT_EQ(owner_quote["lines"][0]["line"]["cost"], 2000);

  // Kept as raw text so the repeat below can be compared character for character.
  const std::string first = answer("post_bill", {{"token", cashier}, {"input", input(15, 4500)}});
  const json bill = json::parse(first);
  const std::string fy = domain::financial_year_label(domain::ist_date_from_ms(domain::now_ms()));
  // The number ends in 000001 although two quotes came first, so quoting uses up no bill number.
  EXPECT_EQ(bill["sale"]["bill_no"], "PH/" + fy + "/000001") << first;
  EXPECT_EQ(bill["lines"][0]["units"], 15);
  EXPECT_EQ(bill["lines"][0]["cost"], nullptr);
  // The repeat asks for 5 units and pays 1500, yet gets the first bill back: the request id alone
  // decides, and the new contents are ignored.
  EXPECT_EQ(answer("post_bill", {{"token", cashier}, {"input", input(5, 1500)}}), first)
      << "a repeated request answers the bill already saved";
  // A quote reports a shortage in problems instead of failing. The stock left after the first bill
  // is split into whole strips and loose tablets.
  EXPECT_EQ(client.call("quote_bill", {{"token", cashier}, {"input", input(40, 12000)}}).value["problems"][0]["message"],
            "Only 3 strips + 5 tablets of Dolo 650 in stock");
}

TEST_F(BillCommands, ASavedBillIsListedOpenedAndPrinted) {
  const json bill = json::parse(answer("post_bill", {{"token", cashier}, {"input", input(15, 4500)}}));
  const std::string id = bill["sale"]["id"];
  for (const char* key : {"sale", "lines", "payments", "title", "customer_balance", "returns", "request_id", "rx",
                          "cancel_blocked"}) {
    EXPECT_TRUE(bill.contains(key)) << key;
  }
  EXPECT_EQ(bill["request_id"], request_id);

  const json page = client.call("list_sales", {{"token", cashier}, {"query", json::object()}}).value;
  EXPECT_EQ(page["total"], 1) << page.dump();
  EXPECT_EQ(page["amount"], 4500);
  EXPECT_EQ(page["rows"][0]["id"], id);
  // Counts bill lines, not units: 15 units on one line are one item.
  EXPECT_EQ(page["rows"][0]["items"], 1);
  // A query may also come as an array, read by position: here the third value is the bill number
  // and the fifth the status.
  const json by_array =
      client.call("list_sales", {{"token", cashier}, {"query", {"", "", bill["sale"]["bill_no"], nullptr, "posted"}}})
          .value;
  EXPECT_EQ(by_array["total"], 1) << by_array.dump();
  // An unknown status fails while the arguments are read, so it is an argument error and not a
  // validation message.
  EXPECT_NE(answer("list_sales", {{"token", cashier}, {"query", json{{"status", "open"}}}}).find("invalid args"),
            std::string::npos);

  // Posting, opening and printing must describe a bill identically, so the whole object is
  // compared and not chosen fields.
  EXPECT_EQ(json::parse(answer("sale_detail", {{"token", cashier}, {"id", id}})), bill);
  const json print = client.call("sale_print", {{"token", cashier}, {"id", id}}).value;
  EXPECT_EQ(print["detail"], bill);
  EXPECT_EQ(print["printed_by"], "cal");
  EXPECT_EQ(print["upi_uri"], nullptr);
  // 4500 paise is 45 rupees.
  EXPECT_EQ(print["amount_words"], "Rupees Forty Five Only");
  EXPECT_TRUE(print["shop"].contains("upi_vpa"));

  const json mixed = {{"username", "mia"}, {"display_name", "Mia"}, {"roles", {"store", "cashier"}}, {"active", true},
                      {"qualification", ""}, {"registration_no", ""}, {"password", "password1"}};
  ASSERT_TRUE(client.call("save_user", {{"token", owner}, {"id", nullptr}, {"input", mixed}}).ok);
  const std::string first = sign_in("mia", "password1");
  // A password set by the owner is temporary and blocks other commands, so Mia has to change it
  // before her roles can be tested.
  ASSERT_TRUE(client.call("change_password", {{"token", first}, {"old", "password1"}, {"new", "password2"}}).ok);
  const std::string store_cashier = sign_in("mia", "password2");
  const std::string refused = R"({"code":"forbidden","message":"You don't have permission to do this"})";
  for (const char* command : {"sale_detail", "sale_print"}) {
    EXPECT_EQ(answer(command, {{"token", store}, {"id", id}}), refused) << command;
    // One role that may see bills is enough; also holding the store role, which is refused alone,
    // takes nothing away.
    EXPECT_TRUE(client.call(command, {{"token", store_cashier}, {"id", id}}).ok) << command;
  }
  EXPECT_EQ(answer("list_sales", {{"token", store}, {"query", json::object()}}), refused);
  EXPECT_EQ(answer("sale_detail", {{"token", cashier}, {"id", storage::new_row_id().text()}}),
            R"({"code":"not_found","message":"bill not found"})");
}

TEST_F(BillCommands, Refusals) {
  EXPECT_EQ(answer("quote_bill", {{"token", store}, {"input", input(1, 300)}}),
            R"({"code":"forbidden","message":"You don't have permission to do this"})");
  // Ten units cost 3000 and 2900 is paid, so 100 paise, or ₹1.00, is missing.
  EXPECT_EQ(answer("post_bill", {{"token", cashier}, {"input", input(10, 2900)}}),
            R"({"code":"validation","message":"₹1.00 is still to be collected — add a payment"})");
}

TEST_F(BillCommands, ARepeatOfACancelledBillIsRefusedAndAFreshRequestBillsAgain) {
  const json bill = json::parse(answer("post_bill", {{"token", cashier}, {"input", input(15, 4500)}}));
  // Cancelling takes the version from the posted bill along with its id.
  ASSERT_TRUE(client.call("cancel_bill", {{"token", owner},
                                          {"id", bill["sale"]["id"]},
                                          {"version", bill["sale"]["version"]},
                                          {"reason", "Wrong customer"}})
                  .ok);
  // The request id stays tied to the cancelled bill: a repeat neither returns that bill as if it
  // stood nor quietly makes another.
  EXPECT_EQ(answer("post_bill", {{"token", cashier}, {"input", input(15, 4500)}}),
            R"({"code":"validation","message":"This bill was cancelled. Start a new bill."})");
  request_id = storage::new_row_id().text();
  const json again = client.call("post_bill", {{"token", cashier}, {"input", input(15, 4500)}}).value;
  EXPECT_EQ(again["sale"]["status"], "posted") << again.dump();
  EXPECT_NE(again["sale"]["id"], bill["sale"]["id"]);
}

// Long argument lists are read in one pass and refused by the command's own limit, however
// long they are (these took minutes, or never answered, when each element end rescanned the
// list).
TEST_F(BillCommands, AVeryLongListIsRefusedByItsLimit) {
  for (const std::size_t count : {20'000u, 100'000u}) {
    // Starts from a valid request and swaps only the lines, so their number is the one thing left
    // to refuse.
    json many = input(1, 300);
    many["lines"] = json::array();
    for (std::size_t i = 0; i < count; ++i) many["lines"].push_back({{"medicine_id", medicine_id}, {"units", 1}});
    EXPECT_EQ(answer("quote_bill", {{"token", cashier}, {"input", many}}),
              R"({"code":"validation","message":"A bill can have at most 200 lines"})")
        << count;
  }
}

// Search texts longer than any name or number are refused before they reach a LIKE pattern.
TEST_F(BillCommands, OverlongSearchTextsAreRefused) {
  // The boundary: 100 characters pass and anything sent with the far longer text must not.
  const std::string longest(100, 'a');
  const std::string too_long = std::string(50'000, '9');
  const std::string refused = R"({"code":"validation","message":"Search text is too long"})";
  const json query = {{"q", too_long}, {"dues_only", false}, {"limit", 10}, {"offset", 0}};
  const std::pair<std::string, json> calls[] = {
      {"search_customers", {{"q", too_long}}},
      {"list_customers", {{"query", query}}},
      {"search_prescribers", {{"q", too_long}}},
      {"list_sales", {{"query", {{"q", too_long}}}}},
  };
  for (const auto& [command, given] : calls) {
    json args = given;
    // The table holds only each command's own arguments; the token is added here to a copy.
    args["token"] = owner;
    EXPECT_EQ(answer(command, args), refused) << command;
    // items() hands out references into args, so the assignments change the request itself. q is
    // either a top-level argument or a field of the query object. The added spaces make 102
    // characters, which pass only because the text is trimmed before it is measured.
    for (auto& [key, value] : args.items()) {
      if (value.is_object()) value["q"] = " " + longest + " ";
      if (key == "q") value = " " + longest + " ";
    }
    EXPECT_TRUE(client.call(command, args).ok) << command << " takes 100 characters";
  }
}

}  // namespace
}  // namespace rv
