#pragma once
// Test fixture for commands driven through the dispatcher: a shop set up on a real encrypted
// database in a temporary folder, its owner signed in, staff of any role with settled
// passwords, and the exact wire text of an answer. Test code only.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app/auth/password_hash.hpp"
#include "test_support/command_client.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::testing {

class ShopCommandTest : public ::testing::Test {
 protected:
  using json = nlohmann::json;

  static void SetUpTestSuite() { app::set_password_cost({64, 1, 1}); }
  void SetUp() override {
    const json input = {{"shop_name", "Shop"},      {"username", "owner"},        {"display_name", "Ravi"},
                        {"password", "owner-pass"}, {"backup_password", "backup-pass-1"},
                        {"address", "Road"},        {"phone", "9847000000"},      {"drug_licence_20b", "KL-1"},
                        {"drug_licence_21b", ""},   {"pharmacist_name", "Anu"},   {"pharmacist_reg_no", "K1"},
                        {"gst_mode", "unregistered"}, {"gstin", ""}};
    ASSERT_TRUE(client.call("setup", {{"input", input}}).ok);
    owner = sign_in("owner", "owner-pass");
  }

  std::string sign_in(const std::string& user, const std::string& password) {
    auto reply = client.call("login", {{"username", user}, {"password", password}});
    EXPECT_TRUE(reply.ok) << reply.value.dump();
    return reply.value.value("token", "");
  }

  // A new account of one role, made by the owner with the temporary password "password1";
  // answers its id. The display name is the username unless given.
  std::string add_staff(const std::string& user, const std::string& role, const std::string& display = "") {
    auto saved = client.call("save_user", {{"token", owner},
                                           {"id", nullptr},
                                           {"input",
                                            {{"username", user}, {"display_name", display.empty() ? user : display}, {"roles", {role}},
                                             {"active", true}, {"qualification", ""}, {"registration_no", ""},
                                             {"password", "password1"}}}});
    EXPECT_TRUE(saved.ok) << saved.value.dump();
    return saved.ok ? saved.value.get<std::string>() : std::string();
  }
  // The same account with its password changed to "password2", signed in: its token.
  std::string settled_staff(const std::string& user, const std::string& role) {
    add_staff(user, role);
    const std::string first = sign_in(user, "password1");
    EXPECT_TRUE(client.call("change_password", {{"token", first}, {"old", "password1"}, {"new", "password2"}}).ok);
    return sign_in(user, "password2");
  }

  // The answer's exact wire text, as the bridge hands it to the page.
  std::string answer_text(const std::string& command, const std::string& args) { return client.raw(command, args).json; }
  std::string answer(const std::string& command, const json& args) { return answer_text(command, args.dump()); }

  TempDir dir;
  CommandClient client{dir.path()};
  std::string owner;
};

}  // namespace rv::testing
