// The audit screen's two commands through the dispatcher, and how a repeated key in their
// arguments is judged.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_support/shop_commands.hpp"

namespace rv {
namespace {

using nlohmann::json;

// Drives audit_search and audit_people through the dispatcher against a shop whose setup and staff
// changes have already written audit entries, so the tests count and order those entries instead
// of inserting their own. The base fixture supplies the client and the owner's token. Most calls
// pass json through client.call; the ones that need missing, wrong or repeated keys send raw text
// and wait for the reply.
class AuditCommands : public rv::testing::ShopCommandTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShopCommandTest::SetUp());
    // Added last, so creating Zed is the newest audit entry when a test starts; the newest-first
    // test depends on that.
    zed_id = add_staff("zed", "cashier", "Zed");
  }
  // Splices the query in as text because a json object would drop a repeated key before it was
  // sent. query_json must itself be a JSON value, as nothing here escapes it.
  std::string search_text(const std::string& query_json) {
    return R"({"token":")" + owner + R"(","query":)" + query_json + "}";
  }

  std::string zed_id;
};

TEST_F(AuditCommands, SearchAnswersAPageNewestFirst) {
  auto page = client.call("audit_search", {{"token", owner}, {"query", {{"limit", 2}}}});
  ASSERT_TRUE(page.ok) << page.value.dump();
  ASSERT_EQ(page.value["rows"].size(), 2u);
  EXPECT_EQ(page.value["has_more"], true);
  const json& newest = page.value["rows"][0];
  EXPECT_EQ(newest["action"], "users.create");
  EXPECT_EQ(newest["entity_label"], "Zed");
  EXPECT_EQ(newest["user_name"], "Ravi");
  EXPECT_GT(newest["seq"].get<std::int64_t>(), page.value["rows"][1]["seq"].get<std::int64_t>());

  auto raw = client.send_text("audit_search", search_text(R"({"limit":1,"actions":["setup.complete"]})"));
  auto reply = rv::testing::CommandClient::wait(std::move(raw));
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value["rows"][0]["bill_id"], nullptr);
  // The action filter applies before the page is cut: one entry matches, so limit 1 leaves nothing
  // more although the log holds others.
  EXPECT_EQ(reply.value["has_more"], false);

  auto all = client.call("audit_search", {{"token", owner}, {"query", {{"limit", 500}, {"q", "zed"}}}});
  ASSERT_TRUE(all.ok);
  EXPECT_EQ(all.value["rows"].size(), 1u);
}

// The cases follow the order of the checks: required keys, shape of the query, session, temporary
// password, page size. Token x with a bad query gets the argument error, so arguments are read
// before the session is looked up. A query without a limit counts as page size 0.
TEST_F(AuditCommands, RefusalsComeInTheFrameOrder) {
  const std::string zed = sign_in("zed", "password1");
  const struct {
    const char* name;
    std::string args;
    std::string answer;
  } cases[] = {
      {"no token", R"({"query":{"limit":5}})",
       R"("invalid args `token` for command `audit_search`: command audit_search missing required key token")"},
      {"no query", R"({"token":"x"})",
       R"("invalid args `query` for command `audit_search`: command audit_search missing required key query")"},
      {"query of the wrong type", R"({"token":"x","query":[1]})",
       R"("invalid args `query` for command `audit_search`: invalid type: integer `1`, expected a string")"},
      {"a key of the query twice", search_text(R"({"limit":5,"limit":6})"),
       R"("invalid args `query` for command `audit_search`: duplicate field `limit`")"},
      {"unknown token", R"({"token":"x","query":{"limit":5}})",
       R"({"code":"unauthenticated","message":"Please sign in"})"},
      {"temporary password", R"({"token":")" + zed + R"(","query":{"limit":5}})",
       R"({"code":"forbidden","message":"Change your password first"})"},
      {"page size 0", search_text(R"({})"), R"({"code":"validation","message":"Page size must be 1-500"})"},
      {"page size 501", search_text(R"({"limit":501})"),
       R"({"code":"validation","message":"Page size must be 1-500"})"},
  };
  for (const auto& c : cases) {
    auto reply = rv::testing::CommandClient::wait(client.send_text("audit_search", c.args));
    EXPECT_FALSE(reply.ok) << c.name;
    // Compares the whole JSON text. An argument error is a bare JSON string, so its quotes are
    // part of the expected answer.
    EXPECT_EQ(reply.value.dump(), c.answer) << c.name;
  }
}

TEST_F(AuditCommands, ARepeatInsideAValueTheRecordIgnoresIsNoRefusal) {
  auto reply = rv::testing::CommandClient::wait(
      client.send_text("audit_search", search_text(R"({"ui":{"a":1,"a":2},"limit":1,"extra":[{"b":1,"b":2}]})")));
  EXPECT_TRUE(reply.ok) << reply.value.dump();
  // The top-level argument object itself takes the last of a repeated key, as before.
  auto top = rv::testing::CommandClient::wait(client.send_text(
      "audit_people", R"({"token":"nobody","token":")" + owner + R"("})"));
  // Had the first token been taken, this would answer unauthenticated.
  EXPECT_TRUE(top.ok) << top.value.dump();
}

TEST_F(AuditCommands, PeopleListsFormerStaffLast) {
  ASSERT_TRUE(client.call("remove_user", {{"token", owner}, {"user_id", zed_id}}).ok);
  auto people = client.call("audit_people", {{"token", owner}});
  ASSERT_TRUE(people.ok) << people.value.dump();
  ASSERT_EQ(people.value.size(), 2u);
  EXPECT_EQ(people.value[0]["name"], "Ravi");
  EXPECT_EQ(people.value[0]["former"], false);
  EXPECT_EQ(people.value[1], (json{{"former", true}, {"name", "Zed"}, {"user_id", zed_id}}));
  EXPECT_EQ(client.call("audit_people", {{"token", "x"}}).code(), "unauthenticated");
}

}  // namespace
}  // namespace rv
