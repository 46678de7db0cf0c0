// The exact wire answers of every command, successes and refusals, kept in
// golden_answers.txt. Any change of a byte in an answer shows up here; when a change is
// meant, rerun with RV_UPDATE_GOLDEN=1 and review the file's diff.
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/auth/password_hash.hpp"
#include "app/base/app_error.hpp"
#include "desktop/frame/boot_state.hpp"
#include "test_support/command_client.hpp"
#include "test_support/temp_dir.hpp"

namespace rv {
namespace {

using nlohmann::json;

class GoldenAnswers : public ::testing::Test {
 protected:
  // Setup, the staff accounts and every sign-in hash a password, so the cost is lowered before any
  // of them runs.
  static void SetUpTestSuite() { app::set_password_cost({64, 1, 1}); }

  // The folder is declared first so that it outlives the client working in it.
  rv::testing::TempDir dir;
  rv::testing::CommandClient client{dir.path()};
  std::string transcript;
  std::map<std::string, std::string> names;  // a random text -> its stable stand-in

  // Random parts (ids, tokens, keys, clock readings) become stand-ins numbered in order of
  // appearance, so the same id keeps one name through the transcript.
  std::string stable(std::string text) {
    // The folder goes before the pattern runs, so no part of its path can be taken for a random
    // text. A path that only begins with it keeps its ending: the sibling folder used for the CSV
    // files is recorded as `<dir>-out`.
    for (std::size_t at; (at = text.find(dir.path().string())) != std::string::npos;)
      text.replace(at, dir.path().string().size(), "<dir>");
    // Four shapes count as random: a UUID, a run of 40 or more token characters, six dashed groups
    // of four capitals or digits, and a 13-digit number starting with 1, as a time in milliseconds
    // is. The word boundaries keep that last one from matching inside a longer number.
    static const std::regex random(
        R"([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|[A-Za-z0-9_-]{40,}|[A-Z0-9]{4}(-[A-Z0-9]{4}){5}|\b1[0-9]{12}\b)");
    std::string out;
    auto from = text.cbegin();
    // The result is built in a separate string, because the iterator points into text and changing
    // text would break it.
    for (std::sregex_iterator it(text.begin(), text.end(), random), end; it != end; ++it) {
      out.append(from, (*it)[0].first);
      // The number is worked out before the insertion, so the first random text is `<1>` and the
      // next new one `<2>`. One seen before keeps its entry, and the new name is dropped.
      auto [at, added] = names.try_emplace(it->str(), "<" + std::to_string(names.size() + 1) + ">");
      out += at->second;
      from = (*it)[0].second;
    }
    out.append(from, text.cend());
    return out;
  }

  // Sends the call as raw argument text and records "command args\n-> ok|err answer".
  std::string send_text(const std::string& command, const std::string& args) {
    const desktop::Reply reply = client.raw(command, args);
    transcript += command + " " + stable(args) + "\n-> " + (reply.ok ? "ok " : "err ") + stable(reply.json) + "\n";
    return reply.json;
  }
  std::string send(const std::string& command, const json& args) { return send_text(command, args.dump()); }
  std::string token_of(const std::string& username, const std::string& password) {
    // A refused sign-in gives an empty token. The script then goes on, and the difference shows in
    // the transcript.
    const json answer = json::parse(send("login", json{{"username", username}, {"password", password}}));
    return answer.is_object() ? answer.value("token", "") : "";
  }
  // The lookup is itself a recorded list_users call, so each use adds lines to the transcript. An
  // unknown name gives an empty id.
  std::string user_id(const std::string& token, const std::string& username) {
    const json users = json::parse(send("list_users", json{{"token", token}}));
    for (const json& user : users)
      if (user.value("username", "") == username) return user.value("id", "");
    return "";
  }
};

// Both the good and the bad setup start from this, so they differ in the one field a step changes.
// The GSTIN has outer spaces and small letters on purpose of the recording: the settings answers
// show what is kept of them.
json setup_input() {
  return {{"shop_name", "Sri Sai Medicals"}, {"username", "owner"},          {"display_name", "Ravi"},
          {"password", "owner-pass"},        {"backup_password", "backup-pass-1"},
          {"address", "MG Road, Kochi"},     {"phone", "9847000000"},        {"drug_licence_20b", "KL-1"},
          {"drug_licence_21b", ""},          {"pharmacist_name", "Anu"},     {"pharmacist_reg_no", "KSPC 1"},
          {"gst_mode", "regular"},           {"gstin", " 32abcde1234f1z5 "}};
}

// The order is part of the test. Refusals are mostly recorded before the call that succeeds, while
// the state they need is still there.
TEST_F(GoldenAnswers, EveryCommandAnswersAsRecorded) {
  // Before setup.
  send_text("boot_error", "{}");
  // The arguments are an empty text here and an empty object after setup.
  send_text("boot_status", "");
  send("login", json{{"username", "owner"}, {"password", "owner-pass"}});
  json bad_setup = setup_input();
  bad_setup["password"] = "short";
  send("setup", json{{"input", bad_setup}});
  send_text("setup", "{}");
  send("setup", json{{"input", json::array({"a"})}});
  // Written as raw text, because a json object can hold a key only once and the repeated shop_name
  // would be lost before sending.
  send_text("setup", R"({"input":{"shop_name":"a","shop_name":"b"}})");
  // Sent twice: the first call sets the shop up, the second meets a shop that already exists.
  send("setup", json{{"input", setup_input()}});
  send("setup", json{{"input", setup_input()}});
  send_text("boot_status", "{}");

  // Sign-in and the session.
  send("login", json{{"username", "owner"}});
  send("login", json{{"username", "owner"}, {"password", "wrong-pass"}});
  // The spaces and the capital letter are meant: the sign-in has to find the account owner all the
  // same, and the steps below use this token.
  const std::string owner = token_of(" Owner ", "owner-pass");
  send_text("me", "{}");
  send("me", json{{"token", nullptr}});
  send("me", json{{"token", "nobody"}});
  send("me", json{{"token", owner}});
  // Arguments that are valid JSON but no object, and then arguments that are not valid JSON at
  // all.
  send_text("me", "[1]");
  send_text("me", "{");

  // Settings.
  send("get_settings", json{{"token", owner}});
  send("billing_missing", json{{"token", owner}});
  // Read once more to get a full record to edit, so the saves below change single fields and keep
  // the rest.
  json settings = json::parse(send("get_settings", json{{"token", owner}}));
  send("save_settings", json{{"token", owner}});
  send("save_settings", json{{"token", owner}, {"settings", 5}});
  settings["idle_minutes"] = 0;
  send("save_settings", json{{"token", owner}, {"settings", settings}});
  settings["idle_minutes"] = 30;
  settings["upi_vpa"] = " shop@upi ";
  settings["email"] = "shop@example.com";
  send("save_settings", json{{"token", owner}, {"settings", settings}});
  // Another repeated key, one level down inside the settings, which again needs raw text.
  send_text("save_settings", R"({"token":")" + owner + R"(","settings":{"email":"a","email":"b"}})");
  send("save_settings", json{{"token", owner}, {"settings", json::array({"Shop", "Addr"})}});
  // Asked a second time, so the transcript has this answer from before and after the settings were
  // saved.
  send("billing_missing", json{{"token", owner}});

  // Staff accounts.
  const json cashier_input = {{"username", "Asha"},        {"display_name", "Asha"}, {"roles", {"cashier"}},
                              {"active", true},            {"qualification", ""},    {"registration_no", ""},
                              {"password", "password1"}};
  // The id is left out, then has the wrong shape, then is null with an incomplete input. Only
  // after these comes the complete new account, and then the same username again.
  send("save_user", json{{"token", owner}, {"input", cashier_input}});
  send("save_user", json{{"token", owner}, {"id", "x"}, {"input", cashier_input}});
  send("save_user", json{{"token", owner}, {"id", nullptr}, {"input", {{"username", "a"}}}});
  send("save_user", json{{"token", owner}, {"id", nullptr}, {"input", cashier_input}});
  send("save_user", json{{"token", owner}, {"id", nullptr}, {"input", cashier_input}});
  send("list_users", json{{"token", owner}});
  // Looked up in small letters although the input says Asha, so this counts on usernames being
  // kept in lower case.
  const std::string asha_id = user_id(owner, "asha");
  json edit = cashier_input;
  edit["display_name"] = "Asha K";
  edit["roles"] = {"store", "cashier"};
  // The id goes with the version the edit is based on. The same pair is sent again when the first
  // edit has used it up, and then the version is left out.
  send("save_user", json{{"token", owner}, {"id", {asha_id, 1}}, {"input", edit}});
  send("save_user", json{{"token", owner}, {"id", {asha_id, 1}}, {"input", edit}});
  send("save_user", json{{"token", owner}, {"id", {asha_id}}, {"input", edit}});
  send("admin_reset_password", json{{"token", owner}, {"user_id", asha_id}});
  send("admin_reset_password", json{{"token", owner}, {"user_id", asha_id}, {"temp", "short"}});
  // The earlier two calls lack the temporary password or give a short one. This one sets it, and
  // Asha's first sign-in below depends on it.
  send("admin_reset_password", json{{"token", owner}, {"user_id", asha_id}, {"temp", "temporary1"}});
  const std::string asha = token_of("asha", "temporary1");
  // Recorded while Asha still has the temporary password, and again after the change, so a
  // difference between the two states would show.
  send("list_users", json{{"token", asha}});
  send("get_settings", json{{"token", asha}});
  send("change_password", json{{"token", asha}, {"old", "temporary1"}});
  send("change_password", json{{"token", asha}, {"old", "temporary1"}, {"new", "short"}});
  send("change_password", json{{"token", asha}, {"old", "wrong-pass"}, {"new", "password2"}});
  // Comes after the failed attempts, since temporary1 is no longer the old password once this has
  // gone through.
  send("change_password", json{{"token", asha}, {"old", "temporary1"}, {"new", "password2"}});
  send("list_users", json{{"token", asha}});
  send("save_settings", json{{"token", asha}, {"settings", settings}});
  send("me", json{{"token", asha}});

  // Signatures.
  send("signature_png", json{{"token", asha}, {"user_id", asha_id}});
  send("signature_png", json{{"token", asha}, {"user_id", 7}});
  // A text that is no image, then a data URL, then the stored signature is read back. After that
  // png_b64 is null and then missing, two cases that have answers of their own.
  send("set_signature_b64", json{{"token", asha}, {"user_id", asha_id}, {"png_b64", "abc"}});
  send("set_signature_b64", json{{"token", asha}, {"user_id", asha_id}, {"png_b64", "data:image/png;base64,iVBORw=="}});
  send("signature_png", json{{"token", asha}, {"user_id", asha_id}});
  send("set_signature_b64", json{{"token", asha}, {"user_id", asha_id}, {"png_b64", nullptr}});
  send("set_signature_b64", json{{"token", asha}, {"user_id", asha_id}});
  send("set_signature_file", json{{"token", asha}, {"user_id", asha_id}, {"path", (dir.path() / "none.png").string()}});
  send("set_signature_file", json{{"token", asha}, {"user_id", asha_id}});
  send("signature_png", json{{"token", owner}, {"user_id", asha_id}});
  // The inner user_id runs first, so its list_users line stands before this call in the
  // transcript.
  send("signature_png", json{{"token", asha}, {"user_id", user_id(owner, "owner")}});

  // Ownership and removal.
  send("transfer_ownership", json{{"token", owner}, {"to_user_id", asha_id}, {"password", "wrong-pass"}});
  send("transfer_ownership", json{{"token", owner}, {"to_user_id", asha_id}, {"password", "owner-pass"}});
  send("transfer_ownership", json{{"token", owner}, {"to_user_id", asha_id}});
  send("transfer_ownership", json{{"token", asha}, {"to_user_id", asha_id}, {"password", "password2"}});
  send("remove_user", json{{"token", owner}, {"user_id", user_id(owner, "owner")}});
  send("remove_user", json{{"token", owner}});
  // A well-formed id that belongs to no account, as opposed to the missing one above.
  send("remove_user", json{{"token", owner}, {"user_id", "00000000-0000-7000-8000-000000000000"}});
  send("remove_user", json{{"token", owner}, {"user_id", asha_id}});
  // The token was issued before the account was removed, so this records what a session gets once
  // its user is gone.
  send("me", json{{"token", asha}});

  // The screen lock and sign-out.
  send_text("lock", "{}");
  send("lock", json{{"token", owner}});
  // Asked between lock and unlock, to record what a locked session answers.
  send("me", json{{"token", owner}});
  send("unlock", json{{"token", owner}});
  send("unlock", json{{"token", owner}, {"password", "wrong-pass"}});
  send("unlock", json{{"token", owner}, {"password", "owner-pass"}});
  send("logout", json{{"token", owner}});
  // The second logout uses a token that has already been signed out, and so does the me after it.
  send("logout", json{{"token", owner}});
  send("me", json{{"token", owner}});

  // The window's own two.
  send_text("print_page", "{}");
  send_text("client_log", "{}");
  send("client_log", json{{"message", 5}});
  send("client_log", json{{"message", "hello"}});

  // The audit screen (its answers were first recorded with the row form).
  const std::string again = token_of("owner", "owner-pass");
  send("audit_search", json{{"token", again}, {"query", {{"limit", 1}, {"exclude_actions", {"auth.login"}}}}});
  send("audit_search", json{{"token", again}, {"query", {{"limit", 0}}}});
  send("audit_people", json{{"token", again}});

  // A CSV file (restart_app and open_support leave the process or reach the desktop: not here).
  const std::filesystem::path outside = dir.path().string() + "-out";
  std::filesystem::create_directories(outside);
  send_text("save_csv", "{}");
  // One reason to refuse at a time: an unknown token, a wrong extension, a target in the data
  // folder. The last call has the extension in capitals and cells that begin with = and -.
  send("save_csv", json{{"token", "x"}, {"path", (outside / "list.csv").string()}, {"contents", "a"}});
  send("save_csv", json{{"token", again}, {"path", (outside / "list.txt").string()}, {"contents", "a"}});
  send("save_csv", json{{"token", again}, {"path", (dir.path() / "list.csv").string()}, {"contents", "a"}});
  send("save_csv", json{{"token", again}, {"path", (outside / "List.CSV").string()}, {"contents", "=1,-2\r\n"}});
  std::filesystem::remove_all(outside);
  // The medicine and stock screens (the detail's answer carries today's date, so only its
  // refusal is recorded here).
  const json medicine = {{"name", " Dolo  650 "}, {"manufacturer", "Micro Labs"}, {"salt", "Paracetamol 650mg"},
                         {"category", ""},        {"product_type", ""},          {"storage", ""},
                         {"schedule", "h"},       {"pack_unit", ""},             {"pack_label", "Strip of 15"},
                         {"pack_size", 15},       {"loose_unit", "tablet"},      {"sell_loose", true},
                         {"hsn", " 3004 "},       {"gst_rate_bp", 1200},         {"barcode", "8901 0001"},
                         {"sku", "DOLO"},         {"rack", "A1"},                {"reorder_units", 30}};
  // The answer must be the new id as a JSON string. A refusal in the form of an object makes get
  // throw, which ends the test here.
  const std::string medicine_id =
      json::parse(send("save_medicine", json{{"token", again}, {"id", nullptr}, {"input", medicine}})).get<std::string>();
  send("save_medicine", json{{"token", again}, {"input", medicine}});
  send("save_medicine", json{{"token", again}, {"input", {{"name", "x"}}}});
  // With a pack size of 15, 2 packs and 3 loose tablets are 2 × 15 + 3 = 33 units.
  const std::string batch_id = json::parse(send("add_opening_stock",
      json{{"token", again}, {"input", {{"medicine_id", medicine_id}, {"batch_no", " dl 01 "}, {"expiry", "DEC 2099"},
                                        {"mrp", 3200}, {"cost", 2500}, {"packs", 2}, {"loose", 3}}}})).get<std::string>();
  // The batch number and expiry of the call above in another spelling, with 15 loose units, as
  // many as one full pack.
  send("add_opening_stock", json{{"token", again}, {"input", {{"medicine_id", medicine_id}, {"batch_no", "DL01"},
                                                              {"expiry", "12/99"}, {"mrp", 3200}, {"packs", 0}, {"loose", 15}}}});
  send("adjust_stock", json{{"token", again}, {"input", {{"batch_id", batch_id}, {"kind", "write_off"},
                                                         {"qty_units", -3}, {"reason", "torn strip"}}}});
  send("adjust_stock", json{{"token", again}, {"input", {{"batch_id", batch_id}, {"kind", "adjust"},
                                                         {"qty_units", -31}, {"reason", "count"}}}});
  // The answer depends on how version 3 compares with what the stock calls above left, so one more
  // call on this batch can change it.
  send("update_batch", json{{"token", again}, {"input", {{"batch_id", batch_id}, {"version", 3}, {"batch_no", "DL 01"},
                                                         {"expiry", "12/2099"}, {"mrp", 3300}, {"sale", 3300}, {"cost", 2500}}}});
  send("list_medicines", json{{"token", again}, {"query", {{"q", "dolo 6"}, {"filter", "all"}, {"limit", 12}, {"offset", 0}}}});
  send("list_medicines", json{{"token", again}, {"query", json::array({"", "low", nullptr, 100, 0})}});
  send("list_medicines", json{{"token", again}});
  send("stock_summary", json{{"token", again}});
  send("medicine_detail", json{{"token", again}, {"id", "00000000-0000-7000-8000-000000000000"}});
  // Both calls send version 1, so the second answer shows whether the first one moved the version
  // on.
  send("set_medicine_active", json{{"token", again}, {"id", medicine_id}, {"version", 1}, {"active", false}});
  send("set_medicine_active", json{{"token", again}, {"id", medicine_id}, {"version", 1}, {"active", true}});
  // Backups: the refusals (a made backup's size and name change from run to run).
  const std::filesystem::path notes = dir.path() / "notes.txt";
  // Plain text under a name that exists. The stream is a temporary and closes at the end of the
  // statement, so the file is complete before a command reads it.
  std::ofstream(notes) << "shopping list\n";
  // Asha's account is removed by now, so this token belongs to nobody.
  send("run_backup", json{{"token", asha}});
  send("backup_status", json{{"token", asha}});
  // A new password that is too short, then no current password, then a wrong one.
  send("change_backup_password", json{{"token", again}, {"password", "short"}, {"current", "backup-pass-1"}});
  send("change_backup_password", json{{"token", again}, {"password", "new-backup-pass"}});
  send("change_backup_password", json{{"token", again}, {"password", "new-backup-pass"}, {"current", "wrong-pass-1"}});
  send("new_backup_recovery_key", json{{"token", again}, {"password", "wrong-pass-1"}});
  // Inspecting and restoring into a fresh shop take no token, unlike the test and the staged
  // restore between them.
  send("inspect_backup", json{{"path", notes.string()}});
  send("inspect_backup", json{{"path", (dir.path() / "none.rvbak").string()}});
  send("test_backup", json{{"token", again}, {"path", notes.string()}, {"secret", "backup-pass-1"}});
  send("stage_restore", json{{"token", again}, {"path", notes.string()}});
  send("restore_fresh", json{{"path", notes.string()}, {"secret", "backup-pass-1"}});
  send("backup_after_close", json{{"token", again}});

  // After a failed start.
  auto failed = std::make_shared<desktop::BootState>();
  failed->log_path = client.log_path();
  failed->boot_result = std::unexpected(app::AppError::internal("database: disk I/O error"));
  desktop::install_boot_state(failed);
  send_text("boot_error", "{}");
  send_text("boot_status", "{}");
  // The token is missing here and present in the next call, which records whether the argument
  // error or the failed start is reported first.
  send_text("get_settings", "{}");
  send("get_settings", json{{"token", "x"}});
  send("login", json{{"username", "owner"}, {"password", "owner-pass"}});
  send("setup", json{{"input", setup_input()}});
  send("save_csv", json{{"token", "x"}, {"path", "/tmp/x.csv"}, {"contents", "a"}});
  send("client_log", json{{"message", "after"}});
  send("list_medicines", json{{"token", "x"}, {"query", {{"q", ""}, {"filter", "all"}, {"limit", 1}, {"offset", 0}}}});
  // The two backup commands that need no sign-in, now recorded after a failed start.
  send("inspect_backup", json{{"path", notes.string()}});
  send("restore_fresh", json{{"path", notes.string()}, {"secret", "backup-pass-1"}});

  const char* source_dir = std::getenv("RV_SOURCE_DIR");
  ASSERT_NE(source_dir, nullptr);
  const std::filesystem::path golden = std::filesystem::path(source_dir) / "tests/commands/golden_answers.txt";
  // The skip returns at once, so a run that rewrote the file is reported as skipped and never as a
  // comparison that passed.
  if (std::getenv("RV_UPDATE_GOLDEN")) {
    std::ofstream(golden, std::ios::binary) << transcript;
    GTEST_SKIP() << "rewrote " << golden;
  }
  // Read in binary, as it is written, so line endings are compared as they are.
  std::ifstream file(golden, std::ios::binary);
  ASSERT_TRUE(file) << golden;
  std::stringstream expected;
  expected << file.rdbuf();
  // Line by line, so a failure names the first answer that changed.
  std::istringstream want(expected.str()), got(transcript);
  std::string want_line, got_line;
  // Stops at the first difference, since one extra or missing answer would shift all the lines
  // after it.
  for (int line = 1; std::getline(want, want_line); ++line) {
    ASSERT_TRUE(std::getline(got, got_line)) << "transcript ends before line " << line;
    ASSERT_EQ(got_line, want_line) << "line " << line;
  }
  // The loop ends with the recorded file, so answers beyond its last line would go unnoticed
  // without this.
  EXPECT_FALSE(std::getline(got, got_line)) << "transcript goes on: " << got_line;
}

}  // namespace
}  // namespace rv
