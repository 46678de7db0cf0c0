// The customer and khata commands through the dispatcher, as the window calls them: the
// argument errors of the frame, the guards of each command, and the exact JSON of the answers.
#include <expected>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/auth/password_hash.hpp"
#include "app/boards/board.hpp"
#include "app/base/guards.hpp"
#include "app/links/link_launcher.hpp"
#include "domain/dates.hpp"
#include "storage/users/user_store.hpp"
#include "test_support/command_client.hpp"
#include "test_support/temp_dir.hpp"

namespace rv {
namespace {

using nlohmann::json;

// Each test signs in an owner, a store user and a cashier on an app in its own temporary folder,
// then sends hand-written argument text and compares the raw answers. One test follows a customer
// record through adding, listing and editing, one runs a table of refusals against a shop without
// customers, and one takes a single due through collection, adjustment, statement, promise and
// reminder. In the last one every expected balance depends on the calls before it. Links the app
// would open are caught in a list by a launcher that each test installs and takes out again.
class CustomerCommands : public ::testing::Test {
 protected:
  // Password hashing runs at a low cost for the whole suite, since each test hashes three
  // passwords and checks them again at sign-in. The production cost comes back afterwards.
  static void SetUpTestSuite() { app::set_password_cost({8, 1, 1}); }
  static void TearDownTestSuite() { app::set_password_cost(app::kProductionPasswordCost); }

  void SetUp() override {
    add_account("owner", "Ravi", domain::Role::Admin);
    add_account("stores", "Suma", domain::Role::Store);
    add_account("counter", "Kiran", domain::Role::Cashier);
    owner = sign_in("owner");
    store = sign_in("stores");
    cashier = sign_in("counter");
    // The launcher keeps the link and reports success, so nothing opens on the desktop. It holds a
    // pointer to this fixture.
    app::install_link_launcher([this](const std::string& link) -> std::expected<void, std::string> {
      opened.push_back(link);
      return {};
    });
  }
  // Without this the app would keep a launcher that points to a destroyed fixture.
  void TearDown() override { app::install_link_launcher(nullptr); }

  // Writes the row directly, as no one is signed in yet to call a user command. The lock taken
  // here is released on return, before sign_in needs the app.
  void add_account(const std::string& username, const std::string& name, domain::Role role) {
    auto hash = app::make_password_hash("password1");
    ASSERT_TRUE(hash.has_value());
    auto db = app::lock_db(client.app());
    ASSERT_TRUE(storage::insert_user(
        **db, client.app().identity,
        storage::NewUser{
            username, name, role, {}, *hash, false, "", "", role == domain::Role::Admin}));
  }
  std::string sign_in(const std::string& username) {
    auto reply = client.call("login", {{"username", username}, {"password", "password1"}});
    EXPECT_TRUE(reply.ok) << reply.value.dump();
    return reply.value.value("token", "");
  }
  // The answer exactly as written: the value on success, the error value otherwise.
  std::string text(const std::string& command, const std::string& args) {
    return client.raw(command, args).json;
  }
  // Puts the token first and the given text after it as it stands, so malformed, null and array
  // arguments go through unchanged. With no rest the object holds just the token.
  std::string as(const std::string& token, const std::string& rest = "") {
    return R"({"token":")" + token + "\"" + (rest.empty() ? "" : "," + rest) + "}";
  }
  // Saves as the owner, for records a test needs as its ground. A refusal is reported here, and
  // the error value is still returned.
  json save(const std::string& rest) {
    auto reply = client.call_text("save_customer", as(owner, rest));
    EXPECT_TRUE(reply.ok) << reply.value.dump();
    return reply.value;
  }

  // The client must come after the folder: members are built in this order and destroyed in
  // reverse.
  rv::testing::TempDir dir;
  rv::testing::CommandClient client{dir.path()};
  std::string owner, store, cashier;
  std::vector<std::string> opened;
  // The expected date is worked out in Indian time with the domain's own helpers, not in the time
  // zone of the machine that runs the test.
  const std::string today = domain::format_date(domain::ist_date_from_ms(domain::now_ms()));
};

TEST_F(CustomerCommands, SaveAndReadAnswerTheCustomerRecord) {
  // The name loses its outer and doubled spaces, 98765 43210 becomes 9876543210, the unknown key
  // is ignored, and the opening due of 500 comes back as the balance.
  const json ravi =
      save(R"("input":{"name":" Ravi  Shah ","phone":"98765 43210","extra":1},"opening_due":500)");
  const std::string id = ravi["id"];
  EXPECT_EQ(
      text("get_customer", as(store, R"("id":")" + id + "\"")),
      R"({"id":")" + id +
          R"(","name":"Ravi Shah","phone":"9876543210","address":"","gstin":"","state_code":"",)"
          R"("credit_limit":0,"notes":"","active":true,"version":1,"balance":500,"last_bill_at":null,)"
          R"("last_reminded_at":null})");
  // The array form gives name, phone, address, gstin, state_code, credit_limit and notes in that
  // order. A null id adds a customer, just as a missing id does in the other saves.
  save(R"("id":null,"input":["Asha","9000000001","","","",0,""])");
  save(R"("input":{"name":"Bala"})");

  // With true as the second value only customers with dues count: of the three saved just Ravi
  // owes, so total is 1 and total_due 500.
  const std::string page = text("list_customers", as(cashier, R"("query":["",true,20,0])"));
  EXPECT_TRUE(page.starts_with(R"({"rows":[{"id":")" + id + R"(","name":"Ravi Shah",)")) << page;
  EXPECT_TRUE(page.ends_with(R"(}],"total":1,"total_due":500,"with_dues":1})")) << page;
  // An empty query object falls back to the defaults: all three customers count, and Asha comes
  // first although Ravi was saved first.
  const json first = json::parse(text("list_customers", as(cashier, R"("query":{})")));
  ASSERT_EQ(first["rows"].size(), 1u);
  EXPECT_EQ(first["rows"][0]["name"], "Asha");
  EXPECT_EQ(first["total"], 3);
  // The search also looks at phone numbers: 9000 occurs in Asha's 9000000001 and in no name.
  const json found = json::parse(text("search_customers", as(cashier, R"("q":"9000")")));
  ASSERT_TRUE(found.is_array());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["name"], "Asha");

  // An edit names the id together with the version it was based on. Version 1 still holds, so the
  // save goes through, the version becomes 2 and the balance of 500 stays.
  const std::string edited = text(
      "save_customer",
      as(owner, R"("id":[")" + id + R"(",1],"input":{"name":"Ravi Shah","phone":"9876543210"})"));
  // An edit answers the whole record, byte for byte what a read gives afterwards.
  EXPECT_EQ(edited, text("get_customer", as(owner, R"("id":")" + id + "\"")));
  EXPECT_NE(edited.find(R"("version":2,"balance":500,)"), std::string::npos) << edited;
  // The record is at version 2 by now, so the same version 1 is out of date and the edit is
  // refused instead of overwriting.
  EXPECT_EQ(
      text("save_customer", as(owner, R"("id":[")" + id + R"(",1],"input":{"name":"Ravi"})")),
      R"({"code":"conflict","message":"record was changed by someone else; reload and try again"})");
}

// Arguments are read first, then the role is checked, then the values, then the record is looked
// up. A store user who saves an empty name is told about the permission, not the name; a
// one-element id is reported before the missing name in the empty input beside it.
TEST_F(CustomerCommands, RefusalsComeInTheFrameOrder) {
  // Well formed, but no customer has it, so it passes the argument check and fails only at the
  // lookup.
  const std::string unknown = R"("id":"0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011")";
  // Each call here is refused and leaves the shop as it was, so the rows don't depend on one
  // another. For dates, null is a wrong type, an empty text is accepted, and 2026-13-01 is text
  // but not a date, which is said before the unknown customer is noticed. An amount of 12.5 is
  // refused because amounts are whole numbers.
  const struct {
    const char* command;
    std::string args;
    std::string answer;
  } cases[] = {
      {"list_customers", R"({"query":{}})",
       R"("invalid args `token` for command `list_customers`: command list_customers missing required key token")"},
      {"list_customers", as(owner),
       R"("invalid args `query` for command `list_customers`: command list_customers missing required key query")"},
      {"list_customers", as(owner, R"("query":null)"),
       R"("invalid args `query` for command `list_customers`: invalid type: unit value, expected struct CustomerQuery")"},
      {"list_customers", as(owner, R"("query":["",true,20,0,1])"),
       R"("invalid args `query` for command `list_customers`: invalid length 5, expected fewer elements in array")"},
      {"list_customers", as(owner, R"("query":{"limit":1.5})"),
       R"("invalid args `query` for command `list_customers`: invalid type: floating point `1.5`, expected i64")"},
      {"get_customer", as(owner, R"("id":"nope")"),
       R"("invalid args `id` for command `get_customer`: UUID parsing failed: invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `n` at 1")"},
      {"get_customer", as(owner, unknown),
       R"({"code":"not_found","message":"customer not found"})"},
      {"search_customers", as(owner),
       R"("invalid args `q` for command `search_customers`: command search_customers missing required key q")"},
      {"save_customer", as(owner, R"("id":["0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011"],"input":{})"),
       R"("invalid args `id` for command `save_customer`: invalid length 1, expected a tuple of size 2")"},
      {"save_customer", as(store, R"("input":{"name":""})"),
       R"({"code":"forbidden","message":"You don't have permission to do this"})"},
      {"save_customer", as(owner, R"("input":{"name":"A","phone":"123"})"),
       R"({"code":"validation","message":"invalid input: Phone number doesn't look right — use the 10-digit number"})"},
      {"save_customer",
       as(owner, R"("id":["0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011",1],"input":{"name":"A"})"),
       R"({"code":"not_found","message":"customers not found"})"},
      {"khata_statement",
       as(owner, R"("customer_id":"0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011","from":null,"to":"")"),
       R"("invalid args `from` for command `khata_statement`: invalid type: unit value, expected a string")"},
      {"khata_statement",
       as(owner,
          R"("customer_id":"0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011","from":"2026-13-01","to":"")"),
       R"({"code":"validation","message":"From is not a date"})"},
      {"collect_khata",
       as(store,
          R"("input":{"request_id":"0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011","customer_id":"0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011","amount":1,"mode":"cash"})"),
       R"({"code":"forbidden","message":"You don't have permission to do this"})"},
      {"collect_khata",
       as(owner,
          R"("input":{"request_id":"0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011","customer_id":"0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011","amount":1})"),
       R"("invalid args `input` for command `collect_khata`: missing field `mode`")"},
      {"adjust_khata",
       as(cashier,
          R"("customer_id":"0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011","amount":5,"reason":"x")"),
       R"({"code":"forbidden","message":"You don't have permission to do this"})"},
      {"khata_promise",
       as(owner,
          R"("customer_id":"0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011","promised_on":"2030-01-01","amount":12.5,"note":"")"),
       R"("invalid args `amount` for command `khata_promise`: invalid type: floating point `12.5`, expected i64")"},
      {"khata_promise",
       as(owner,
          R"("customer_id":"0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011","promised_on":"2030-01-01","amount":0)"),
       R"("invalid args `note` for command `khata_promise`: command khata_promise missing required key note")"},
      {"khata_reminder", as(store, R"("customer_id":"0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011")"),
       R"({"code":"forbidden","message":"You don't have permission to do this"})"},
      {"clear_khata_promise", as(store, R"("customer_id":"0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011")"),
       R"({"code":"forbidden","message":"You don't have permission to do this"})"},
      {"statement_print",
       as(owner, R"("customer_id":"0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011","from":"","to":"")"),
       R"({"code":"not_found","message":"customer not found"})"},
      {"khata_board", R"({})",
       R"("invalid args `token` for command `khata_board`: command khata_board missing required key token")"},
  };
  // EXPECT lets the table run to its end after a mismatch, and the message shows which command and
  // arguments gave it.
  for (const auto& c : cases)
    EXPECT_EQ(text(c.command, c.args), c.answer) << c.command << " " << c.args;
}

// Amounts are in hundredths of a rupee, as the reminder shows at the end. The due goes 50000, then
// 30000 after the collection, then 25000 after the discount, and the statement, the board and the
// reminder all work from that last figure.
TEST_F(CustomerCommands, KhataCommandsAnswerTheirRecords) {
  // The phone number is needed later, for the card's number on the board and for the reminder
  // link.
  const std::string id =
      save(R"("input":{"name":"Ravi","phone":"9876543210"},"opening_due":50000)")["id"];
  const std::string who = R"("customer_id":")" + id + "\"";
  const std::string request = "0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011";
  const std::string collect = R"("input":{"request_id":")" + request + R"(","customer_id":")" + id +
                              R"(","amount":20000,"mode":"upi"})";
  // The same request is sent twice. The second call gives back the first receipt and takes no
  // money again: the balance is 50000 − 20000 = 30000, where a second collection would have left
  // 10000.
  const json receipt = json::parse(text("collect_khata", as(cashier, collect)));
  const std::string receipt_text =
      text("collect_khata", as(cashier, collect));  // the same receipt again
  // The receipt number comes from the first answer, so this also proves that the repeat made no
  // new receipt.
  EXPECT_TRUE(receipt_text.starts_with(
      R"({"receipt_no":")" + receipt["receipt_no"].get<std::string>() + R"(","date":")" + today +
      R"(","amount":20000,"mode":"upi","note":"","customer":{"id":")"))
      << receipt_text;
  EXPECT_NE(receipt_text.find(R"("balance":30000,)"), std::string::npos);
  EXPECT_NE(receipt_text.find(R"(},"shop":{"shop_name":)"), std::string::npos) << receipt_text;
  EXPECT_TRUE(receipt_text.ends_with(R"(,"received_by":"Kiran"})")) << receipt_text;

  // A negative amount lowers the due, here from 30000 to 25000.
  const json adjusted =
      json::parse(text("adjust_khata", as(owner, who + R"(,"amount":-5000,"reason":"discount")")));
  EXPECT_EQ(adjusted["balance"], 25000);

  // Empty dates set no limits, so the statement starts from 0 and the due given on adding the
  // customer is a row of its own instead of part of the opening balance.
  const std::string statement = text("khata_statement", as(store, who + R"(,"from":"","to":"")"));
  EXPECT_NE(
      statement.find(R"(,"from":"","to":"","opening":0,"rows":[{"date":")" + today + R"(","at":)"),
      std::string::npos)
      << statement;
  EXPECT_NE(
      statement.find(
          R"("kind":"opening","amount":50000,"mode":null,"note":"Due when added","reference":"","sale_id":null,"balance":50000,"by_name":"Ravi"})"),
      std::string::npos)
      << statement;
  // The debit is the 50000 brought in, the credits are 20000 collected plus 5000 discount, and
  // 50000 − 25000 leaves the closing 25000.
  EXPECT_TRUE(statement.ends_with(R"(],"closing":25000,"debits":50000,"credits":25000})"))
      << statement;

  // The print wraps the statement with the name of the signed-in user who asked for it, Suma, and
  // the day.
  const std::string print = text("statement_print", as(store, who + R"(,"from":"","to":"")"));
  EXPECT_TRUE(print.starts_with(R"({"statement":{"customer":{"id":")" + id)) << print;
  EXPECT_TRUE(print.ends_with(R"(,"printed_by":"Suma","today":")" + today + "\"}")) << print;

  // The promise names an amount of 0, and the card on the board still shows the whole due of
  // 25000.
  EXPECT_EQ(text("khata_promise",
                 as(owner, who + R"(,"promised_on":")" + today + R"(","amount":0,"note":"")")),
            "null");
  // The answer holds this one card, so it can be compared whole. The day in the chip is formatted
  // with the app's own function, since it changes with the date of the run.
  const std::string board = text("khata_board", as(store));
  EXPECT_EQ(
      board,
      R"({"today":")" + today + R"(","cards":[{"key":"cust:)" + id +
          R"(","column":"promised","kind":"customer","id":")" + id +
          R"(","version":1,"party_id":")" + id +
          R"(","medicine_id":null,"number":"9876543210","title":"Ravi","party":"Ravi","detail":"Promised","amount":25000,"amount_note":"due","date":")" +
          today + R"(","age_days":0,"chip":"By )" + app::format_day_month(today) +
          R"(","tone":"blue","codes":["9876543210"]}],"costs":false})");
  // Clearing a promise that is already gone is no error: the second call answers null like the
  // first.
  EXPECT_EQ(text("clear_khata_promise", as(owner, who)), "null");
  EXPECT_EQ(text("clear_khata_promise", as(owner, who)), "null");

  EXPECT_EQ(text("khata_reminder", as(cashier, who)), "null");
  // Exactly one link means that none of the earlier khata calls opened anything.
  ASSERT_EQ(opened.size(), 1u);
  // The ten-digit number gets 91 in front, and the text is percent-encoded, with the rupee sign as
  // its three UTF-8 bytes. 25000 is written as 250.00. Only the start of the message is compared.
  EXPECT_TRUE(opened[0].starts_with(
      "https://wa.me/919876543210?text=Namaskaram%20Ravi%2C%20%E2%82%B9250.00%20"));
}

}  // namespace
}  // namespace rv
