/*
 * Tests the support facts on a shop with a single owner account: once sound, once with an audit
 * row altered by raw SQL, and once saved as a bundle. SetUp adds the account and signs it in
 * before each test, which is why the users count is 1. The altered-row test also needs the audit
 * log to hold a row by then, since its UPDATE would otherwise change nothing.
 */
#include "app/support/support_facts.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "app/auth/access.hpp"
#include "app/auth/auth_test_fixture.hpp"
#include "storage/meta.hpp"

namespace rv::app {
namespace {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class SupportFactsTest : public testing::AuthTest {
 protected:
  void SetUp() override {
    AuthTest::SetUp();
    add_account(testing::AccountSpec("meera").as(domain::Role::Admin).owner());
    // The actor comes from the permission check and is not made by hand, so support_bundle gets
    // the user id of an existing account. A failed assertion in SetUp keeps the test body from
    // running.
    auto actor = require_permission(app(), sign_in("meera"), Permission::SettingsManage);
    ASSERT_TRUE(actor);
    owner_ = *actor;
  }
  Actor owner_;
};

TEST_F(SupportFactsTest, ASoundNewShopReportsItselfWhole) {
  sql("INSERT INTO customers (id, org_id, branch_id, device_id, created_at, updated_at, version, deleted_at, name)"
      " VALUES ('c1', 'o', 'b', 'd', 1, 1, 1, 5, 'Gone')");
  auto facts = collect_support_facts(app());
  ASSERT_TRUE(facts) << facts.error().message;
  EXPECT_EQ(facts->app_version, "0.1.3");
  EXPECT_EQ(facts->os, "linux");
  EXPECT_FALSE(facts->arch.empty());
  EXPECT_GT(facts->schema_version, 0);
  EXPECT_TRUE(facts->integrity_ok);
  EXPECT_EQ(facts->integrity_error, std::nullopt);
  EXPECT_TRUE(facts->audit_chain_ok);
  EXPECT_TRUE(facts->ledger_problems.empty());
  EXPECT_EQ(facts->last_backup_at, std::nullopt);
  ASSERT_EQ(facts->counts.size(), 16u);
  EXPECT_EQ(facts->counts[0], (std::pair<std::string, std::int64_t>{"users", 1}));
  EXPECT_EQ(facts->counts[6], (std::pair<std::string, std::int64_t>{"customers", 1}));  // soft-deleted counts
  EXPECT_EQ(facts->counts.back().first, "day_closes");

  std::string json;
  wire::write_record(json, *facts, wire::WireRecord<SupportCheck>::layout());
  const auto parsed = nlohmann::ordered_json::parse(json);
  std::vector<std::string> keys;
  for (const auto& [key, value] : parsed.items()) keys.push_back(key);
  // Comparing vectors checks the order as well as the names; this works because ordered_json keeps
  // the members as they were written.
  EXPECT_EQ(keys, (std::vector<std::string>{"app_version", "os", "arch", "schema_version", "integrity_ok",
                                            "integrity_error", "audit_chain_ok", "ledger_problems", "counts",
                                            "last_backup_at", "generated_at"}));
  // Each count is a two-element array of name and number, not an object member.
  EXPECT_EQ(parsed["counts"][0].dump(), R"(["users",1])");
  EXPECT_TRUE(parsed["integrity_error"].is_null());
}

TEST_F(SupportFactsTest, AnAlteredAuditRowAndABackupTimeAreReported) {
  {
    // The block releases the lock before collect_support_facts asks for the database itself.
    auto db = lock_db(app());
    ASSERT_TRUE(storage::meta_set(**db, "last_backup_at", "1765000000000"));
    // A change made outside the program, past the log's append-only guard.
    ASSERT_TRUE((*db)->exec("DROP TRIGGER audit_no_update"));
    // The row's content changes but the database stays well formed, so the audit chain fails while
    // the integrity check still passes. The two facts are independent.
    ASSERT_TRUE((*db)->exec("UPDATE audit_log SET detail = '{\"x\":1}' WHERE seq = (SELECT min(seq) FROM audit_log)"));
  }
  auto facts = collect_support_facts(app());
  ASSERT_TRUE(facts);
  EXPECT_FALSE(facts->audit_chain_ok);
  EXPECT_TRUE(facts->integrity_ok);
  EXPECT_EQ(facts->last_backup_at, "1765000000000");
}

TEST_F(SupportFactsTest, TheBundleIsTheFactsPrettyPrintedAndLeavesAnEntry) {
  const rv::testing::TempDir files;  // the data folder itself is refused as a target
  const auto dest = files.path() / "support.json";
  {
    // The target already exists, so the comparison below also shows that nothing of its old text
    // is left.
    std::ofstream old(dest);
    old << "an older bundle that is much longer than nothing";
  }
  auto facts = support_bundle(app(), owner_, {dest.string()});
  ASSERT_TRUE(facts) << facts.error().message;
  const std::string text = read_text(dest);
  EXPECT_EQ(text, support_bundle_text(*facts));
  EXPECT_TRUE(text.starts_with("{\n  \"app_version\": \"0.1.3\",\n  \"os\": \"linux\","));
  EXPECT_NE(text.find("\"counts\": [\n    [\n      \"users\",\n      1\n    ],"), std::string::npos);
  EXPECT_FALSE(text.ends_with("\n"));
  EXPECT_EQ(audit_count("support.bundle"), 1);

  // The folder "missing" does not exist, so the write fails after the entry has been made: the
  // count goes from 1 to 2 although no second file is saved.
  auto refused = support_bundle(app(), owner_, {(files.path() / "missing" / "support.json").string()});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::Validation);
  EXPECT_TRUE(refused.error().message.starts_with("Could not save: ")) << refused.error().message;
  EXPECT_EQ(audit_count("support.bundle"), 2);
}

}  // namespace
}  // namespace rv::app
