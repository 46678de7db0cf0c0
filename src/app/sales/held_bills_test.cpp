/*
 * Runs holding, dropping and listing against the fixture's database and checks both the answers
 * and the rows left behind. States that the calls can't produce quickly, such as old photos or
 * saved bills, are written straight into the tables.
 */
#include "app/sales/held_bills.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/sales/counter_test_fixture.hpp"
#include "app/sales/prescription_photos.hpp"
#include "domain/dates.hpp"
#include "storage/encoding.hpp"

namespace rv::app {
namespace {

class HeldBillsTest : public testing::CounterTest {
 protected:
  // Hands back the raw result, so a test can check a refusal as well as a success.
  AppResult<storage::RowId> hold(const storage::RowId& request, std::int64_t lines,
                                 std::string label = "Ravi", std::string payload = "{}") {
    return hold_bill_draft(app(), actor_, SaveDraftArgs{{request, label, lines, payload}});
  }
  // A failed listing marks the test as failed but gives an empty list, so the caller's own checks
  // still run without reading a missing value.
  std::vector<storage::BillDraft> listed() {
    auto drafts = list_held_bills(app(), actor_);
    EXPECT_TRUE(drafts.has_value());
    return drafts ? *drafts : std::vector<storage::BillDraft>{};
  }
  // Stores a photo under the request whether or not a bill is held under it.
  storage::RowId photo(const storage::RowId& request) {
    auto added = attach_rx_photo(app(), actor_, RxAddArgs{request, "/9j/QkI="});
    EXPECT_TRUE(added.has_value());
    return added ? added->id : storage::RowId{};
  }
  std::int64_t photos_of(const storage::RowId& request) {
    return count("SELECT count(*) FROM rx_images WHERE request_id = ?1", request.text());
  }
};

TEST_F(HeldBillsTest, RefusesTheBillAndTheLabelInOrder) {
  const storage::RowId request = storage::new_row_id();
  // Exactly at the limit; one more byte makes it too large.
  const std::string largest(kMaxHeldPayload, 'p');
  struct Case {
    const char* name;
    std::string label;
    std::string payload;
    std::string message;  // empty: held
  };
  // The first case breaks both limits, with 262'145 bytes and an 81-character label, so its
  // message proves that the payload is checked first.
  const std::vector<Case> cases = {
      {"payload first", std::string(81, 'l'), largest + "p", "This bill is too large to hold"},
      {"long label", std::string(81, 'l'), "{}", "Label is too long (max 80)"},
      {"at both limits", std::string(80, 'l'), largest, ""},
  };
  for (const auto& c : cases) {
    auto held = hold(request, 1, c.label, c.payload);
    if (c.message.empty()) {
      EXPECT_TRUE(held.has_value()) << c.name;
    } else {
      ASSERT_FALSE(held.has_value()) << c.name;
      EXPECT_EQ(held.error(), AppError::validation(c.message)) << c.name;
    }
  }
  // The cases share one request and the two refused ones store nothing, which leaves the single
  // row of the last case.
  EXPECT_EQ(count("SELECT count(*) FROM bill_drafts"), 1);
}

TEST_F(HeldBillsTest, AtMostFiveBillsWithLinesAreHeld) {
  std::vector<storage::RowId> requests;
  for (int i = 0; i < 5; ++i) {
    requests.push_back(storage::new_row_id());
    ASSERT_TRUE(hold(requests.back(), 2).has_value());
  }
  EXPECT_EQ(hold(storage::new_row_id(), 1).error(),
            AppError::validation("5 bills are already on hold — finish or drop one first"));
  // This request is left out of its own count, so only four others have lines.
  EXPECT_TRUE(hold(requests[2], 7).has_value()) << "holding one of the five again";
  const storage::RowId empty = storage::new_row_id();
  EXPECT_TRUE(hold(empty, 0).has_value()) << "a bill without lines";
  // A count of zero or less skips the limit altogether.
  EXPECT_TRUE(hold(storage::new_row_id(), -3).has_value()) << "nor with a negative count";
  EXPECT_EQ(count("SELECT count(*) FROM bill_drafts WHERE lines = 0"), 2) << "-3 is stored as 0";
  // Going from no lines to one makes the bill subject to the limit, and five others already have
  // lines.
  EXPECT_EQ(hold(empty, 1).error().message, "5 bills are already on hold — finish or drop one first");
  // Dropping one of the five leaves four others, so the hold refused just before now passes.
  ASSERT_TRUE(discard_bill_draft(app(), actor_, DropDraftArgs{requests[0], false}).has_value());
  EXPECT_TRUE(hold(empty, 1).has_value());
}

TEST_F(HeldBillsTest, HoldingAgainReplacesTheBillAndMovesItToTheTop) {
  const storage::RowId first = storage::new_row_id();
  const storage::RowId second = storage::new_row_id();
  auto id = hold(first, 1, "  Ravi   Kumar ", R"({"a":1})");
  ASSERT_TRUE(id.has_value());
  ASSERT_TRUE(hold(second, 1, "Anu").has_value());
  // Winds both rows back to 1, so that the next hold shows as a newer updated_at while an
  // untouched created_at proves the row was kept.
  sql("UPDATE bill_drafts SET updated_at = 1, created_at = 1");

  const storage::RowId kiran = add_account(testing::AccountSpec("kiran").named("Kiran"));
  // A second user holds the same request, to show that the bill is replaced across users and still
  // names the one who held it first.
  Actor other = actor_;
  other.user_id = kiran;
  other.identity.created_by = kiran;
  auto again = hold_bill_draft(app(), other, SaveDraftArgs{{first, "Ravi", 3, R"({"a":2})"}});
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *id);

  // Uses the request id as a user id that matches no account, which stands for a user whose row is
  // gone.
  sql("UPDATE bill_drafts SET created_by = ?1 WHERE request_id = ?1", second.text());
  const auto drafts = listed();
  ASSERT_EQ(drafts.size(), 2U);
  EXPECT_EQ(drafts[0].id, *id);
  EXPECT_EQ(drafts[0].request_id, first);
  EXPECT_EQ(drafts[0].label, "Ravi");
  EXPECT_EQ(drafts[0].lines, 3);
  EXPECT_EQ(drafts[0].payload, R"({"a":2})");
  EXPECT_GT(drafts[0].updated_at, 1);
  EXPECT_EQ(drafts[0].by_name, "Asha Rao") << "the user who first held it";
  EXPECT_EQ(drafts[1].request_id, second);
  EXPECT_EQ(drafts[1].by_name, std::nullopt) << "a user row that is gone";
  EXPECT_EQ(count("SELECT count(*) FROM bill_drafts WHERE created_at = 1"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM change_log WHERE entity = 'bill_drafts'"), 0);
  // Entries under "auth." are left out, since signing in is not what is tested here.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action NOT LIKE 'auth.%'"), 0);
}

TEST_F(HeldBillsTest, ASavedBillCannotBeHeldAgain) {
  for (const char* status : {"posted", "cancelled"}) {
    const storage::RowId request = storage::new_row_id();
    ASSERT_TRUE(hold(request, 1).has_value());
    // The sale is put in directly while the held row is still there, so the refusal must come from
    // the sale.
    posted_bill(request, status);
    EXPECT_EQ(hold(request, 1).error(), AppError::validation("This bill is already saved")) << status;
  }
  // A bill with no lines skips the limit but not this check, which comes before it.
  const storage::RowId never_held = storage::new_row_id();
  posted_bill(never_held);
  EXPECT_EQ(hold(never_held, 0).error().message, "This bill is already saved");
}

TEST_F(HeldBillsTest, DroppingWithDiscardTakesOnlyPhotosNothingElseClaims) {
  struct Case {
    const char* name;
    bool discard;
    // Runs after the photo and the held bill exist and before the drop; it adds the row, if any,
    // that may protect the photo.
    std::function<void(const storage::RowId&)> claim;
    bool kept;
  };
  const auto none = [](const storage::RowId&) {};
  // The two order cases differ only in status: a ready order keeps its photo, a cancelled one no
  // longer does.
  const std::vector<Case> cases = {
      {"kept without discard", false, none, true},
      {"discarded", true, none, false},
      {"a saved bill's", true, [&](const storage::RowId& r) { posted_bill(r); }, true},
      {"a live order's", true,
       [&](const storage::RowId& r) {
         put("rx_orders", {{"bill_request_id", r}, {"status", "ready"}, {"source", "phone"}});
       },
       true},
      {"a cancelled order's", true,
       [&](const storage::RowId& r) {
         put("rx_orders", {{"bill_request_id", r}, {"status", "cancelled"}, {"source", "phone"}});
       },
       false},
  };
  for (const auto& c : cases) {
    const storage::RowId request = storage::new_row_id();
    photo(request);
    ASSERT_TRUE(hold(request, 0).has_value());
    c.claim(request);
    ASSERT_TRUE(discard_bill_draft(app(), actor_, DropDraftArgs{request, c.discard}).has_value()) << c.name;
    // The held bill goes in each case, even when its photo is kept.
    EXPECT_EQ(count("SELECT count(*) FROM bill_drafts WHERE request_id = ?1", request.text()), 0) << c.name;
    EXPECT_EQ(photos_of(request), c.kept ? 1 : 0) << c.name;
  }
  // With no held bill to delete, the drop still succeeds and goes on to the photos.
  const storage::RowId never_held = storage::new_row_id();
  photo(never_held);
  EXPECT_TRUE(discard_bill_draft(app(), actor_, DropDraftArgs{never_held, true}).has_value());
  EXPECT_EQ(photos_of(never_held), 0) << "no held bill, yet its photos go";
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action NOT LIKE 'auth.%'"), 0);
}

TEST_F(HeldBillsTest, ListingClearsAwayPhotosUnclaimedForADay) {
  const std::int64_t now = domain::now_ms();
  const storage::RowId recent = storage::new_row_id();
  const storage::RowId stale = storage::new_row_id();
  const storage::RowId held = storage::new_row_id();
  for (const auto& r : {recent, stale, held}) photo(r);
  ASSERT_TRUE(hold(held, 1).has_value());
  // The guard lives only inside this lambda, because the listing takes the same lock afterwards. A
  // failed ASSERT here leaves the lambda, not the test.
  auto age = [&](const storage::RowId& r, std::int64_t ms) {
    auto db = lock_db(app());
    ASSERT_TRUE((*db)->execute("UPDATE rx_images SET created_at = ?1 WHERE request_id = ?2", now - ms,
                               r.text()));
  };
  // 23 hours are 82'800'000 ms, still inside the limit of 86'400'000.
  age(recent, 23 * 3'600'000LL);
  // One millisecond past the limit as seen from `now`; the listing reads the clock later, so the
  // photo can only look older.
  age(stale, kUnclaimedPhotoMs + 1);
  // Thirty times the limit, yet kept, because a held bill still has this request.
  age(held, 30 * kUnclaimedPhotoMs);
  EXPECT_EQ(listed().size(), 1U);
  EXPECT_EQ(photos_of(recent), 1);
  EXPECT_EQ(photos_of(stale), 0);
  EXPECT_EQ(photos_of(held), 1);
}

}  // namespace
}  // namespace rv::app
