// The counter's side commands through the dispatcher, as the window calls them: doctors, held
// bills and prescription photos; their argument forms, guards and the exact JSON answers.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/auth/password_hash.hpp"
#include "app/base/guards.hpp"
#include "storage/users/user_store.hpp"
#include "test_support/command_client.hpp"
#include "test_support/temp_dir.hpp"

namespace rv {
namespace {

using nlohmann::json;

// Every test starts with a fresh temporary folder, an app on it and three accounts, written
// straight into the user store and then signed in through the login command. The tests splice
// argument text by hand, send it with one of the tokens and compare the raw answer, so key order
// and spacing count too. Ids and clock readings can't be known beforehand: they are parsed out of
// an answer and put back into the expected text. The store-only token draws the refusals, and the
// store account with the extra cashier role shows that one fitting role is enough.
class CounterCommands : public ::testing::Test {
 protected:
  // Accounts are hashed and checked again at each sign-in, so the cost is lowered before the first
  // test and the production cost is put back after the last one.
  static void SetUpTestSuite() { app::set_password_cost({8, 1, 1}); }
  static void TearDownTestSuite() { app::set_password_cost(app::kProductionPasswordCost); }

  void SetUp() override {
    add_account("owner", "Ravi", domain::Role::Admin);
    add_account("stores", "Suma", domain::Role::Store);
    add_account("helper", "Hari", domain::Role::Store, {domain::Role::Cashier});
    owner = sign_in("owner");
    store = sign_in("stores");
    store_cashier = sign_in("helper");
  }

  // Goes around the user commands, which need a signed-in token that doesn't exist yet. The
  // database lock ends with this helper, before sign_in calls the app. A failed ASSERT leaves only
  // the helper, and the sign-in then fails as well.
  void add_account(const std::string& username, const std::string& name, domain::Role role,
                   std::vector<domain::Role> extra = {}) {
    auto hash = app::make_password_hash("password1");
    ASSERT_TRUE(hash.has_value());
    auto db = app::lock_db(client.app());
    ASSERT_TRUE(storage::insert_user(**db, client.app().identity,
                                     storage::NewUser{username, name, role, std::move(extra), *hash,
                                                      false, "", "", role == domain::Role::Admin}));
  }
  std::string sign_in(const std::string& username) {
    auto reply = client.call("login", {{"username", username}, {"password", "password1"}});
    EXPECT_TRUE(reply.ok) << reply.value.dump();
    return reply.value.value("token", "");
  }
  // The answer exactly as written: the value on success, the error value otherwise.
  std::string text(const std::string& command, const std::string& token,
                   const std::string& rest = "") {
    // The rest goes in unescaped, so a test can send any form: `"q":"meera"` gives
    // `{"token":"…","q":"meera"}`, and an empty rest leaves out the comma.
    return client.raw(command, R"({"token":")" + token + "\"" + (rest.empty() ? "" : "," + rest) + "}")
        .json;
  }

  // Declared before the client, so the folder exists when the client is built and is removed only
  // after the client is gone.
  rv::testing::TempDir dir;
  rv::testing::CommandClient client{dir.path()};
  std::string owner, store, store_cashier;
};

constexpr const char* kForbidden = R"({"code":"forbidden","message":"You don't have permission to do this"})";

TEST_F(CounterCommands, PrescribersAreAddedInEitherFormAndSearched) {
  // Outer and doubled spaces go from the name, the phone keeps its last ten digits (+91 98470
  // 12345 becomes 9847012345), and the unknown key x is ignored.
  const std::string added =
      text("add_prescriber", owner, R"("input":{"name":" Dr.  Meera Nair ","phone":"+91 98470 12345","x":1})");
  const std::string id = json::parse(added).value("id", "");
  EXPECT_EQ(added, R"({"id":")" + id +
                       R"(","name":"Dr. Meera Nair","reg_no":"","clinic":"","phone":"9847012345"})");
  // The array form fills the fields by position, name and then reg_no, and may stop early.
  const json from_array = json::parse(text("add_prescriber", store_cashier, R"("input":["Dr. Rao","TN-1"])"));
  EXPECT_EQ(from_array.at("reg_no"), "TN-1");
  EXPECT_EQ(text("search_prescribers", owner, R"("q":"meera")"), "[" + added + "]");

  // A missing field is refused by the frame as a bare JSON string; a blank name reaches the
  // command and gets an object with a code.
  EXPECT_EQ(text("add_prescriber", owner, R"("input":{"reg_no":"x"})"),
            R"("invalid args `input` for command `add_prescriber`: missing field `name`")");
  EXPECT_EQ(text("add_prescriber", owner, R"("input":{"name":"  "})"),
            R"({"code":"validation","message":"Doctor's name is required"})");
  EXPECT_EQ(text("search_prescribers", store, R"("q":"")"), kForbidden);
  EXPECT_EQ(text("add_prescriber", store, R"("input":["Dr. X"])"), kForbidden);
}

TEST_F(CounterCommands, HeldBillsAreSavedListedAndDropped) {
  const std::string request = "0190f1e2-7a3b-7c4d-8e5f-a0b1c2d3e4f5";
  const std::string draft = R"({"request_id":")" + request + R"(","label":" Ravi  K ","lines":-3,"payload":"{\"x\":1}"})";
  const json id = json::parse(text("save_draft", owner, R"("draft":)" + draft));
  ASSERT_TRUE(id.is_string()) << id.dump();
  // The same request id replaces the held bill, even from another user: the list then has one row
  // with the new label, lines and payload. Its by_name stays Ravi, who saved it first, not Hari.
  const json again = json::parse(text("save_draft", store_cashier, R"("draft":[")" + request + R"(","Ravi",2,"{}"])"));
  EXPECT_EQ(again, id) << "the array form, the same held bill";

  const std::string listed = text("list_drafts", owner);
  ASSERT_EQ(json::parse(listed).size(), 1U) << listed;
  const std::string at = std::to_string(json::parse(listed)[0].value("updated_at", std::int64_t{0}));
  EXPECT_EQ(listed, R"([{"id":)" + id.dump() + R"(,"request_id":")" + request +
                               R"(","label":"Ravi","lines":2,"updated_at":)" + at +
                               R"(,"by_name":"Ravi","payload":"{}"}])");
  EXPECT_EQ(text("save_draft", owner, R"("draft":{"request_id":")" + request + R"(","label":"","lines":1})"),
            R"("invalid args `draft` for command `save_draft`: missing field `payload`")");
  EXPECT_EQ(text("drop_draft", owner, R"("request_id":")" + request + R"(","discard":true)"), "null");
  EXPECT_EQ(text("list_drafts", owner), "[]");
  EXPECT_EQ(text("list_drafts", store), kForbidden);
  EXPECT_EQ(text("drop_draft", store, R"("request_id":")" + request + R"(","discard":false)"), kForbidden);
}

TEST_F(CounterCommands, PhotosAreAddedListedShownAndRemoved) {
  const std::string request = "0190f1e2-7a3b-7c4d-8e5f-a0b1c2d3e4f6";
  // The `\n` is a JSON escape, so the image text ends in a line break. Eight base64 characters
  // with one `=` make 2 × 3 − 1 = 5 bytes, the size expected below.
  const std::string add = R"("request_id":")" + request + R"(","image_b64":"/9j/QkI=\n")";
  const std::string photo = text("rx_add", store_cashier, add);
  ASSERT_TRUE(json::parse(photo).is_object()) << photo;
  const std::string id = json::parse(photo).value("id", "");
  const std::string at = std::to_string(json::parse(photo).value("created_at", std::int64_t{0}));
  EXPECT_EQ(photo, R"({"id":")" + id + R"(","created_at":)" + at + R"(,"by_name":"Hari","size":5})");
  EXPECT_EQ(text("rx_list", store_cashier, R"("request_id":")" + request + "\""), "[" + photo + "]");
  EXPECT_EQ(text("rx_image", owner, R"("id":")" + id + "\""), R"("data:image/jpeg;base64,/9j/QkI=")");
  // The data URL form that rx_image answers is not accepted back by rx_add.
  EXPECT_EQ(text("rx_add", owner, R"("request_id":")" + request + R"(","image_b64":"data:image/jpeg;base64,/9j/QkI=")"),
            R"({"code":"validation","message":"This is not a photo"})");
  for (const char* command : {"rx_list", "rx_add"}) {
    EXPECT_EQ(text(command, store, R"("request_id":")" + request + R"(","image_b64":"/9j/QkI=")"), kForbidden)
        << command;
  }
  // These refusals come while the photo still exists, so they can only be about the role. The
  // removal has to follow them.
  for (const char* command : {"rx_image", "rx_remove"}) {
    EXPECT_EQ(text(command, store, R"("id":")" + id + "\""), kForbidden) << command;
  }
  EXPECT_EQ(text("rx_remove", store_cashier, R"("id":")" + id + "\""), "null");
  EXPECT_EQ(text("rx_image", owner, R"("id":")" + id + "\""),
            R"({"code":"not_found","message":"prescription photo not found"})");
}

}  // namespace
}  // namespace rv
