// First-run setup and the settings commands, driven through the dispatcher.
#include <fstream>
#include <future>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/auth/password_hash.hpp"
#include "app/base/guards.hpp"
#include "storage/backup/backup_keys.hpp"
#include "storage/meta.hpp"
#include "test_support/command_client.hpp"
#include "test_support/temp_dir.hpp"

namespace rv {
namespace {

using nlohmann::json;

// Takes an empty shop through first-run setup, signs the owner in and edits the settings, checking
// what is refused, what is stored and what is audited. This input passes setup as it stands, and
// the tests copy it and spoil one part at a time. Its username, display name and GSTIN carry stray
// spaces or the wrong case on purpose, so later tests can see them tidied. Setup works once for a
// shop: it makes the owner and the backup keys, and a further call gets an internal error instead
// of a validation one. Tests that sign in must therefore run setup first.
json good_input() {
  return json{{"shop_name", "Sri Sai Medicals"},
              {"username", "  Owner.One "},
              {"display_name", " Ravi "},
              {"password", "owner-pass"},
              {"backup_password", "backup-pass-1"},
              {"address", "MG Road, Kochi"},
              {"phone", "9847000000"},
              {"drug_licence_20b", "KL-EKM-123"},
              {"drug_licence_21b", ""},
              {"pharmacist_name", "Anu"},
              {"pharmacist_reg_no", "KSPC 1234"},
              {"gst_mode", "regular"},
              {"gstin", " 32abcde1234f1z5 "}};
}

// Gives each test its own directory and an app that is not yet set up. The directory is declared
// before the client because the client is built from its path.
class SetupCommands : public ::testing::Test {
 protected:
  // Setup and login both hash passwords, so a low cost keeps the suite quick. The cost is shared
  // by the whole process, not held by a client.
  static void SetUpTestSuite() { app::set_password_cost({64, 1, 1}); }
  rv::testing::TempDir dir;
  rv::testing::CommandClient client{dir.path()};

  // Counts the audit rows for one action. A failed query gives -1, which no real count can equal.
  // The database is held until the function returns.
  std::int64_t audited(std::string_view action) {
    auto db = app::lock_db(client.app());
    EXPECT_TRUE(db);
    auto n = (*db)->query_int("SELECT count(*) FROM audit_log WHERE action = ?1", action);
    return n.value_or(-1);
  }

  // Returns the session token for later calls. The user is given in its stored form, such as
  // owner.one for the input's Owner.One.
  std::string sign_in(const std::string& user, const std::string& password) {
    auto reply = client.call("login", {{"username", user}, {"password", password}});
    EXPECT_TRUE(reply.ok) << reply.value.dump();
    return reply.value.value("token", "");
  }
};

TEST_F(SetupCommands, RefusalsComeInOrderAndWriteNothing) {
  struct Case {
    const char* name;
    json change;
    const char* message;
  };
  // Several cases break a later rule as well, which fixes the order of the checks: a short
  // username wins over a short password, and that over a short backup password. The lengths sit
  // just under the limits, 7 of 8 and 9 of 10 characters. owner-pass has exactly 10, so it passes
  // both lengths and reaches the comparison of the two passwords. An address of spaces and a line
  // break counts as missing.
  const Case cases[] = {
      {"short username", {{"username", "ab"}, {"password", "short"}},
       "username: 3-32 letters, digits, . or _"},
      {"short password", {{"password", "seven77"}, {"backup_password", "x"}},
       "password must be at least 8 characters"},
      {"short backup password", {{"backup_password", "123456789"}, {"shop_name", ""}},
       "Backup password must be at least 10 characters"},
      {"same passwords", {{"backup_password", "owner-pass"}}, "Use a different password for backups than for login"},
      {"blank names", {{"display_name", "  "}}, "Shop name and your name are required"},
      {"missing details",
       {{"address", " \n "}, {"drug_licence_20b", ""}, {"pharmacist_reg_no", ""}},
       "Fill in to finish setup: Shop address, Drug licence number (20B / 21B), Pharmacist's registration number"},
      {"regular without GSTIN", {{"gstin", ""}}, "Fill in to finish setup: GSTIN"},
  };
  for (const auto& c : cases) {
    json input = good_input();
    // Overwrites just the keys named in the case and leaves the rest valid.
    input.update(c.change);
    auto reply = client.call("setup", {{"input", input}});
    EXPECT_FALSE(reply.ok) << c.name;
    EXPECT_EQ(reply.code(), "validation") << c.name;
    EXPECT_EQ(reply.message(), c.message) << c.name;
  }
  // After all the refusals the shop still asks to be set up.
  auto status = client.call("boot_status");
  ASSERT_TRUE(status.ok);
  EXPECT_EQ(status.value["needs_setup"], true);
}

TEST_F(SetupCommands, ArgumentsThatDoNotRead) {
  json no_phone = good_input();
  no_phone.erase("phone");
  auto reply = client.call("setup", {{"input", no_phone}});
  EXPECT_EQ(reply.value, "invalid args `input` for command `setup`: missing field `phone`");

  // A json object cannot hold a key twice, so the second phone is spliced into the text. The outer
  // brace is still open here, which makes the last character the inner closing brace, and the
  // insertion goes just before it.
  std::string args = R"({"input":)" + good_input().dump();
  args.insert(args.size() - 1, R"(,"phone":"1")");
  auto duplicate = client.call_text("setup", args + "}");
  EXPECT_EQ(duplicate.value, "invalid args `input` for command `setup`: duplicate field `phone`");

  // An array is read by position, so two elements are reported as a length and not as a missing
  // field.
  auto short_array = client.call("setup", {{"input", json::array({"a", "b"})}});
  EXPECT_EQ(short_array.value,
            "invalid args `input` for command `setup`: invalid length 2, expected struct SetupInput with 13 elements");
}

TEST_F(SetupCommands, SetsUpOnceAndTheOwnerSignsIn) {
  auto first = client.call("setup", {{"input", good_input()}});
  ASSERT_TRUE(first.ok) << first.value.dump();
  // The recovery key is the only thing setup answers.
  ASSERT_EQ(first.value.size(), 1u);
  EXPECT_EQ(first.value["recovery_key"].get<std::string>().size(), 29u);

  auto again = client.call("setup", {{"input", good_input()}});
  EXPECT_EQ(again.code(), "internal");
  EXPECT_EQ(again.message(), "integrity check failed: already set up");
  // An internal error is also written to the log, with the command's name in front.
  std::ifstream log(client.log_path());
  std::string all((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(all.find("setup: Internal integrity check failed: already set up"), std::string::npos);

  EXPECT_EQ(client.call("boot_status").value["needs_setup"], false);
  // The username was given as Owner.One with spaces around it and is stored trimmed and in lower
  // case.
  std::string token = sign_in("owner.one", "owner-pass");
  auto me = client.call("me", {{"token", token}});
  ASSERT_TRUE(me.ok) << me.value.dump();
  EXPECT_EQ(me.value["user"]["display_name"], "Ravi");
  EXPECT_EQ(me.value["user"]["role"], "admin");

  auto settings = client.call("get_settings", {{"token", token}});
  ASSERT_TRUE(settings.ok);
  EXPECT_EQ(settings.value["gstin"], "32ABCDE1234F1Z5");
  // The first two digits of the GSTIN, since no state was sent.
  EXPECT_EQ(settings.value["state_code"], "32");
  EXPECT_EQ(settings.value["shop_name"], "Sri Sai Medicals");
  EXPECT_EQ(settings.value.size(), 65u);
}

// Once set up, a setup call is refused before any check or slow work: with a password cost
// the hasher refuses, the answer still names the shop as set up.
TEST_F(SetupCommands, SecondSetupIsRefusedBeforeAnyWork) {
  ASSERT_TRUE(client.call("setup", {{"input", good_input()}}).ok);
  app::set_password_cost({1, 1, 1});
  json short_password = good_input();
  short_password["password"] = "short";
  // The second input would get a validation message if the checks ran before the test for an
  // existing shop.
  for (const json& input : {good_input(), short_password}) {
    auto again = client.call("setup", {{"input", input}});
    EXPECT_EQ(again.code(), "internal");
    EXPECT_EQ(again.message(), "integrity check failed: already set up");
  }
  // Put back here because SetUpTestSuite runs once and later tests share the cost. The loop only
  // uses EXPECT, so a failed check still reaches this line.
  app::set_password_cost({64, 1, 1});
  EXPECT_EQ(audited("setup.complete"), 1);
}

TEST_F(SetupCommands, StoresTheBackupKeysAndAuditsTheOwner) {
  auto first = client.call("setup", {{"input", good_input()}});
  ASSERT_TRUE(first.ok) << first.value.dump();
  const std::string recovery = first.value["recovery_key"];

  auto db = app::lock_db(client.app());
  ASSERT_TRUE(db);
  auto text = storage::meta_get(**db, "backup_keys");
  ASSERT_TRUE(text && *text);
  // The stored text starts with the bmk key; these eight characters take in the quote that opens
  // its value.
  EXPECT_EQ((*text)->substr(0, 8), R"({"bmk":")");
  auto keys = storage::read_backup_keys(**text);
  ASSERT_TRUE(keys) << keys.error();
  EXPECT_EQ(keys->kdf, client.app().kdf);
  // Reading and writing again gives the same text, so nothing stored is lost or reordered.
  EXPECT_EQ(storage::write_backup_keys(*keys), **text);
  auto owner = (*db)->query_row(
      "SELECT id FROM users WHERE is_owner = 1 AND must_change_pw = 0 AND created_by IS NULL");
  ASSERT_TRUE(owner && *owner);
  // The id is copied out first, because the row it comes from is released on the next line.
  const std::string owner_id = (*owner)->text(0);
  *owner = std::nullopt;
  // The same parameter serves as user and entity: the owner is recorded as the one who acted and
  // as the one created.
  auto audited = (*db)->query_int(
      "SELECT count(*) FROM audit_log WHERE action = 'setup.complete' AND user_id = ?1 AND "
      "entity = 'users' AND entity_id = ?1 AND detail = '{}'",
      owner_id);
  EXPECT_EQ(audited.value_or(-1), 1);
  app::unlock_db(std::move(*db));

  // The key shown once opens the recovery wrapping of the stored master key, typed loosely.
  std::string typed = recovery;
  // The cast to unsigned char is needed because tolower is undefined for negative values.
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto master = storage::unwrap_backup_master_key(keys->salt_rk, keys->wrapped_rk, typed, keys->kdf);
  // The call has to succeed and also yield a key, so both levels are tested before the comparison.
  ASSERT_TRUE(master && *master);
  auto bmk = storage::decode_master_key_hex(keys->bmk);
  ASSERT_TRUE(bmk);
  EXPECT_EQ(**master, *bmk);
}

TEST_F(SetupCommands, TwoSetupsAtOnceLeaveOneOwner) {
  // Both requests are sent before either answer is awaited, so they can overlap.
  auto a = client.send("setup", {{"input", good_input()}});
  json other = good_input();
  // A different username rules out a name clash as the reason for the refusal.
  other["username"] = "second";
  auto b = client.send("setup", {{"input", other}});
  auto ra = a.get();
  auto rb = b.get();
  // Either call may win, so the test asks for one success and then reads the loser's message.
  EXPECT_NE(ra.ok, rb.ok);
  EXPECT_EQ((ra.ok ? rb : ra).message(), "integrity check failed: already set up");
}

TEST_F(SetupCommands, SavingSettings) {
  ASSERT_TRUE(client.call("setup", {{"input", good_input()}}).ok);
  std::string token = sign_in("owner.one", "owner-pass");

  // An empty object is readable, since settings left out take defaults; it fails on the blank shop
  // name that results.
  auto empty = client.call("save_settings", {{"token", token}, {"settings", json::object()}});
  EXPECT_EQ(empty.code(), "validation");
  EXPECT_EQ(empty.message(), "Shop name is required");

  // The GSTIN and the UPI address come back trimmed, while the shop name keeps its spaces.
  json partial = {{"shop_name", " Sai "}, {"gst_mode", "regular"}, {"gstin", " 32abcde1234f1z5 "},
                  {"upi_vpa", " shop@upi "}, {"address", "x"}};
  auto saved = client.call("save_settings", {{"token", token}, {"settings", partial}});
  ASSERT_TRUE(saved.ok) << saved.value.dump();
  EXPECT_EQ(saved.value["shop_name"], " Sai ");
  EXPECT_EQ(saved.value["gstin"], "32ABCDE1234F1Z5");
  EXPECT_EQ(saved.value["upi_vpa"], "shop@upi");
  EXPECT_EQ(saved.value["pharmacist_name"], "") << "keys not sent take their defaults";
  EXPECT_EQ(client.call("get_settings", {{"token", token}}).value, saved.value);
  EXPECT_EQ(audited("settings.update"), 1) << "the refused save wrote nothing";
  // The saved answer can be sent back whole, and a save that changes nothing is still audited.
  ASSERT_TRUE(client.call("save_settings", {{"token", token}, {"settings", saved.value}}).ok);
  EXPECT_EQ(audited("settings.update"), 2);

  // The partial save reset the licence and pharmacist details given at setup, so billing lacks
  // them again. The address x and the GSTIN were sent and are not listed.
  auto missing = client.call("billing_missing", {{"token", token}});
  ASSERT_TRUE(missing.ok);
  EXPECT_EQ(missing.value, json({"Drug licence number (20B / 21B)", "Registered pharmacist's name",
                                 "Pharmacist's registration number"}));

  // One element more than the 65 settings. The refusal is a bare string, so it comes from the
  // reader and not from validation.
  auto too_long = client.call("save_settings", {{"token", token}, {"settings", json(std::vector<int>(66, 0))}});
  EXPECT_FALSE(too_long.ok);
  EXPECT_TRUE(too_long.value.is_string());

  auto no_token = client.call("get_settings");
  EXPECT_EQ(no_token.value, "invalid args `token` for command `get_settings`: command get_settings missing required key token");
  // A token that is present but unknown passes the reader and is refused as not signed in.
  EXPECT_EQ(client.call("get_settings", {{"token", "nope"}}).message(), "Please sign in");
}

}  // namespace
}  // namespace rv
