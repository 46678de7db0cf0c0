// The sign-in, staff account and signature commands, called the way the page calls them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/auth/auth_test_fixture.hpp"
#include "desktop/frame/call.hpp"
#include "storage/encoding.hpp"
#include "test_support/command_client.hpp"

namespace rv::desktop {
namespace {

using domain::Role;
using nlohmann::json;
using app::testing::AccountSpec;

// Runs commands by name with JSON arguments against a fresh app holding two accounts: `boss`, an
// admin who is the owner, and `asha`, added with the default role, which the sign-in test shows to
// be cashier.
class AuthCommands : public app::testing::AuthTest {
 protected:
  void SetUp() override {
    AuthTest::SetUp();
    client_ = std::make_unique<rv::testing::CommandClient>(app_, dir_->path() / "logs" / "rivano.log");
    owner_ = add_account(AccountSpec("boss").as(Role::Admin).owner().named("Boss"));
    cashier_ = add_account(AccountSpec("asha").named("Asha"));
  }
  void TearDown() override {
    // The client was built on app_, so it goes before the base class takes its own state down.
    client_.reset();
    AuthTest::TearDown();
  }

  Reply run(std::string command, const json& args) { return client_->raw(std::move(command), args.dump()); }
  // Expects success and returns the parsed answer; a command without a result gives JSON null,
  // which the tests compare with nullptr.
  json ok(std::string command, const json& args) {
    Reply r = run(std::move(command), args);
    EXPECT_TRUE(r.ok) << r.json;
    return json::parse(r.json);
  }
  // Returns the raw text, not parsed JSON, so that the tests pin the exact wording and key order
  // of an error.
  std::string refused(std::string command, const json& args) {
    Reply r = run(std::move(command), args);
    EXPECT_FALSE(r.ok) << r.json;
    return r.json;
  }
  // Works for accounts whose password is still "password1", which the fixture accounts and the one
  // made in StaffAccounts start with.
  std::string token_of(const std::string& user) {
    return ok("login", {{"username", user}, {"password", "password1"}})["token"];
  }

  std::unique_ptr<rv::testing::CommandClient> client_;
  storage::RowId owner_, cashier_;
};

TEST_F(AuthCommands, SignInAnswersTheSessionDocument) {
  // The spaces and the capital are deliberate: the name still finds the account `asha`.
  Reply r = run("login", {{"username", " Asha "}, {"password", "password1"}});
  ASSERT_TRUE(r.ok) << r.json;
  const json info = json::parse(r.json);
  const std::string token = info["token"];
  // Only the token and the id vary between runs, so they are spliced into an otherwise literal
  // document. last_login_at is null because this is the first sign-in.
  const std::string expected =
      R"({"token":")" + token + R"(","user":{"id":")" + cashier_.text() +
      R"(","username":"asha","display_name":"Asha","role":"cashier","extra_roles":[],"active":true,)"
      R"("must_change_pw":false,"qualification":"","registration_no":"","has_signature":false,)"
      R"("version":1,"is_owner":false,"last_login_at":null},)"
      R"("permissions":["customers_read","customers_write","sales_write","day_close"],"shop_name":""})";
  EXPECT_EQ(r.json, expected);

  EXPECT_EQ(refused("login", {{"username", "asha"}, {"password", "nope-nope"}}),
            R"({"code":"unauthenticated","message":"Wrong username or password"})");
  // A missing argument is answered with a bare JSON string, unlike the object with `code` and
  // `message` that a refused operation gives.
  EXPECT_EQ(refused("login", {{"username", "asha"}}),
            R"("invalid args `password` for command `login`: command login missing required key password")");

  // The sign-in above has been recorded by now, so the field that was null in its answer holds a
  // number. The steps from here on share one token and depend on their order: lock, unlock, change
  // password, log out.
  EXPECT_EQ(ok("me", {{"token", token}})["user"]["last_login_at"].is_number(), true);
  EXPECT_EQ(ok("lock", {{"token", token}}), nullptr);
  EXPECT_EQ(refused("me", {{"token", token}}),
            R"({"code":"locked","message":"Screen locked — enter your password"})");
  EXPECT_EQ(refused("unlock", {{"token", token}, {"password", "nope-nope"}}),
            R"({"code":"unauthenticated","message":"Wrong password"})");
  // Unlocking continues the same session, so the token must not change.
  EXPECT_EQ(ok("unlock", {{"token", token}, {"password", "password1"}})["token"], token);
  EXPECT_EQ(refused("change_password", {{"token", token}, {"old", "password1"}, {"new", "short"}}),
            R"({"code":"validation","message":"password must be at least 8 characters"})");
  EXPECT_EQ(ok("change_password", {{"token", token}, {"old", "password1"}, {"new", "password2"}}), nullptr);
  EXPECT_EQ(ok("logout", {{"token", token}}), nullptr);
  EXPECT_EQ(refused("me", {{"token", token}}), R"({"code":"unauthenticated","message":"Please sign in"})");
  // Logging out again with an ended token still succeeds, whereas `me` with that token is refused.
  EXPECT_EQ(ok("logout", {{"token", token}}), nullptr);
}

TEST_F(AuthCommands, StaffAccounts) {
  const std::string boss = token_of("boss");
  const std::string asha = token_of("asha");
  EXPECT_EQ(refused("list_users", {{"token", asha}}),
            R"({"code":"forbidden","message":"You don't have permission to do this"})");
  const json users = ok("list_users", {{"token", boss}});
  ASSERT_EQ(users.size(), 2u);
  // `asha` comes first although `boss` was added first, so the list does not follow the order of
  // creation.
  EXPECT_EQ(users[0]["username"], "asha");
  EXPECT_FALSE(users[0].contains("password_hash"));

  const json input = {{"username", "Meera"}, {"display_name", "Meera"}, {"roles", {"store", "cashier"}},
                      {"active", true},      {"qualification", ""},     {"registration_no", ""},
                      {"password", "password1"}};
  // A null id creates an account, and the answer is the new id as text.
  const json id = ok("save_user", {{"token", boss}, {"id", nullptr}, {"input", input}});
  ASSERT_TRUE(id.is_string());
  const std::string meera_id = id;
  // The new account must change its password before anything else.
  const std::string meera = token_of("meera");
  // The block comes before the permission check in what the caller sees: the message asks for a
  // new password, not for a right. Even the account's own signature is refused, while `me` still
  // works so the page can learn of must_change_pw.
  EXPECT_EQ(refused("list_users", {{"token", meera}}),
            R"({"code":"forbidden","message":"Change your password first"})");
  EXPECT_EQ(refused("signature_png", {{"token", meera}, {"user_id", meera_id}}),
            R"({"code":"forbidden","message":"Change your password first"})");
  EXPECT_TRUE(ok("me", {{"token", meera}})["user"]["must_change_pw"]);

  json edit = input;
  edit["display_name"] = "Meera K";
  // For an edit, `id` is a pair of id and expected version. The new account is at version 1, so
  // the first save passes; the second sends 1 again after the record has moved on, and gets the
  // conflict.
  EXPECT_EQ(ok("save_user", {{"token", boss}, {"id", {meera_id, 1}}, {"input", edit}}), meera_id);
  EXPECT_EQ(refused("save_user", {{"token", boss}, {"id", {meera_id, 1}}, {"input", edit}}),
            R"({"code":"conflict","message":"record was changed by someone else; reload and try again"})");
  EXPECT_EQ(ok("admin_reset_password", {{"token", boss}, {"user_id", meera_id}, {"temp", "temporary1"}}),
            nullptr);
  // The caller is the owner, yet this command refuses the owner's account all the same. The raw
  // string needs the x delimiter because the message itself contains a parenthesis followed by a
  // quote.
  EXPECT_EQ(refused("admin_reset_password", {{"token", boss}, {"user_id", owner_.text()}, {"temp", "temporary1"}}),
            R"x({"code":"forbidden","message":"The owner's password can only be changed by the owner (or by phone reset with support)"})x");
  EXPECT_EQ(refused("remove_user", {{"token", boss}, {"user_id", owner_.text()}}),
            R"({"code":"validation","message":"You can't remove your own account"})");
  EXPECT_EQ(ok("remove_user", {{"token", boss}, {"user_id", meera_id}}), nullptr);
  // `asha` is a cashier, so the transfer fails on the target's role even though the password is
  // right.
  EXPECT_EQ(refused("transfer_ownership", {{"token", boss}, {"to_user_id", cashier_.text()}, {"password", "password1"}}),
            R"({"code":"validation","message":"Ownership can only go to an active admin — make them an admin first"})");
  // Compares just the first 47 characters, which end inside the command name, so the wording of
  // the id parser's own message is left open.
  EXPECT_EQ(refused("remove_user", {{"token", boss}, {"user_id", "not-an-id"}}).substr(0, 47),
            R"("invalid args `user_id` for command `remove_use)");
}

TEST_F(AuthCommands, Signatures) {
  const std::string asha = token_of("asha");
  // Having no signature is not an error: the answer is null.
  EXPECT_EQ(ok("signature_png", {{"token", asha}, {"user_id", cashier_.text()}}), nullptr);
  const std::vector<std::uint8_t> image{0x89, 'P', 'N', 'G', 1, 2, 3};
  const std::string b64 = storage::base64_encode(image);
  // The image is sent as a data URL, but it is read back below as the bare base64 text without the
  // prefix.
  EXPECT_EQ(ok("set_signature_b64", {{"token", asha}, {"user_id", cashier_.text()},
                                     {"png_b64", "data:image/png;base64," + b64}}),
            nullptr);
  EXPECT_EQ(ok("signature_png", {{"token", asha}, {"user_id", cashier_.text()}}), b64);
  EXPECT_EQ(refused("set_signature_b64", {{"token", asha}, {"user_id", cashier_.text()}, {"png_b64", "abc"}}),
            R"({"code":"validation","message":"Signature image is damaged"})");
  // The cashier may read her own signature, as above, but not another account's.
  EXPECT_EQ(refused("signature_png", {{"token", asha}, {"user_id", owner_.text()}}),
            R"({"code":"forbidden","message":"You don't have permission to do this"})");
  // Sent with no file at all, the command removes the stored signature, as the null on the next
  // read shows.
  EXPECT_EQ(ok("set_signature_file", {{"token", asha}, {"user_id", cashier_.text()}}), nullptr);
  EXPECT_EQ(ok("signature_png", {{"token", asha}, {"user_id", cashier_.text()}}), nullptr);
  // A null image is accepted too, even with no signature stored at this point.
  EXPECT_EQ(ok("set_signature_b64", {{"token", asha}, {"user_id", cashier_.text()}, {"png_b64", nullptr}}), nullptr);
}

}  // namespace
}  // namespace rv::desktop
