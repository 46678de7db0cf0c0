/*
 * Runs the photo store against a migrated test database: adding, listing and reading photos, and
 * the two ways unneeded ones are deleted. The fixture's helpers plant photos and orders under a
 * request id, and the tests then call the store and check both its answer and the rows left in
 * rx_images. Nothing but the request id ties a photo to a bill, a held bill or an order, so each
 * deletion case is set up by giving that id to one of them.
 */
#include "storage/sales/prescription_photos.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

class RxImageStoreTest : public testing::MigratedDbTest {
 protected:
  // The insert takes no time, so created_at is overwritten afterwards to let a test fix a photo's
  // age or place in the list.
  RowId photo(const RowId& request, std::int64_t created_at = 1000) {
    auto id = insert_rx_image(db_, identity_, request, "image/jpeg", {0xFF, 0xD8, 0xFF, 1});
    EXPECT_TRUE(id.has_value());
    EXPECT_TRUE(db_.execute("UPDATE rx_images SET created_at = ?1 WHERE id = ?2", created_at, id->text()));
    return *id;
  }
  // Counts soft-deleted rows too, so 0 means the rows are really gone and not just marked.
  std::int64_t photos_of(const RowId& request) {
    return *db_.query_int("SELECT count(*) FROM rx_images WHERE request_id = ?1", request.text());
  }
  RowId order(const RowId& request, std::string status, bool deleted = false) {
    std::map<std::string, SqlValue> row{{"bill_request_id", request}, {"status", status},
                                        {"source", "phone"}, {"delivery", "pickup"}};
    if (deleted) row["deleted_at"] = 1;
    return put("rx_orders", row);
  }

  InstallIdentity identity_ = new_install_identity("org-1", "branch-1", "device-1");
};

TEST_F(RxImageStoreTest, ListsInTheOrderAddedWithTheAddersNameAndNeverTheBytes) {
  const RowId request = new_row_id();
  EXPECT_TRUE(list_rx_images(db_, request)->empty());
  const RowId user = put("users", {{"display_name", "Asha"}, {"role", "admin"}});
  // A copy, so that photo(), which uses identity_, goes on adding photos without a user.
  InstallIdentity asha = identity_;
  asha.created_by = user;
  auto first = insert_rx_image(db_, asha, request, "image/png", std::vector<std::uint8_t>(70, 1));
  const RowId second = photo(request, 0);  // no user
  const RowId third = photo(request, 0);   // same millisecond: insertion order
  ASSERT_TRUE(first.has_value());
  // The photo inserted first gets the latest time, 5 against 0 and 0, so the expected order
  // second, third, first can't come from insertion order alone.
  ASSERT_TRUE(db_.execute("UPDATE rx_images SET created_at = 5 WHERE id = ?1", first->text()));
  auto listed = list_rx_images(db_, request);
  ASSERT_TRUE(listed.has_value());
  ASSERT_EQ(listed->size(), 3U);
  EXPECT_EQ((*listed)[0].id, second);
  EXPECT_EQ((*listed)[1].id, third);
  EXPECT_EQ((*listed)[0].by_name, std::nullopt);
  EXPECT_EQ((*listed)[2].id, *first);
  EXPECT_EQ((*listed)[2].by_name, "Asha");
  EXPECT_EQ((*listed)[2].size, 70);
  EXPECT_EQ((*listed)[2].created_at, 5);
  // One entry for each of the three inserts; the plain UPDATEs of created_at add none.
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM change_log WHERE entity = 'rx_images'"), 3);
}

TEST_F(RxImageStoreTest, ReadsOneLivePhotoWithItsBytes) {
  const RowId request = new_row_id();
  const RowId id = photo(request);
  auto read = read_rx_image(db_, id);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->request_id, request);
  EXPECT_EQ(read->mime, "image/jpeg");
  EXPECT_EQ(read->bytes, (std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 1}));

  ASSERT_TRUE(db_.execute("UPDATE rx_images SET deleted_at = 1 WHERE id = ?1", id.text()));
  // A soft-deleted photo and an id that never existed must give the same error.
  for (const RowId& gone : {id, new_row_id()}) {
    auto missing = read_rx_image(db_, gone);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, StorageErrorKind::NotFound);
    EXPECT_EQ(missing.error().text, "prescription photo");
  }
  EXPECT_TRUE(list_rx_images(db_, request)->empty());
}

TEST_F(RxImageStoreTest, ADroppedRequestLosesItsPhotosUnlessABillOrALiveOrderHasIt) {
  struct Case {
    const char* name;
    std::function<void(const RowId&)> claim;
    bool kept;
  };
  // A cancelled bill still keeps its photos, while a cancelled or deleted order gives them up.
  const std::vector<Case> cases = {
      {"nothing else", [](const RowId&) {}, false},
      {"posted bill", [&](const RowId& r) { put("sales", {{"request_id", r}, {"supply", "intra"}}); }, true},
      {"cancelled bill",
       [&](const RowId& r) { put("sales", {{"request_id", r}, {"supply", "intra"}, {"status", "cancelled"}}); },
       true},
      {"open order", [&](const RowId& r) { order(r, "ready"); }, true},
      {"cancelled order", [&](const RowId& r) { order(r, "cancelled"); }, false},
      {"deleted order", [&](const RowId& r) { order(r, "queue", true); }, false},
  };
  for (const auto& c : cases) {
    // Fresh ids for each case, since the bills and orders of earlier cases stay in the same
    // database.
    const RowId request = new_row_id();
    const RowId other = new_row_id();
    photo(request);
    photo(request);
    photo(other);
    c.claim(request);
    auto deleted = delete_unattached_rx_images(db_, request);
    ASSERT_TRUE(deleted.has_value()) << c.name;
    // The result is the number of photos deleted: both of the request's or none, never the one
    // under the other request.
    EXPECT_EQ(*deleted, c.kept ? 0 : 2) << c.name;
    EXPECT_EQ(photos_of(other), 1) << c.name;
  }
}

TEST_F(RxImageStoreTest, TheCleanUpTakesOnlyOldPhotosThatNothingCanReach) {
  const std::int64_t cutoff = 1'000'000;
  struct Case {
    const char* name;
    std::int64_t created_at;
    std::function<void(const RowId&)> claim;
    bool kept;
  };
  const auto none = [](const RowId&) {};
  // The limit is exclusive: a photo made at 999,999 goes, one at 1,000,000 stays. The cases with a
  // bill or an order use time 0, so only the claim can save them.
  const std::vector<Case> cases = {
      {"older, unclaimed", cutoff - 1, none, false},
      {"at the cutoff", cutoff, none, true},
      {"held bill", 0, [&](const RowId& r) { put("bill_drafts", {{"request_id", r}}); }, true},
      {"saved bill", 0, [&](const RowId& r) { put("sales", {{"request_id", r}, {"supply", "intra"}}); }, true},
      {"order on hold", 0, [&](const RowId& r) { order(r, "on_hold"); }, true},
      {"delivered order", 0, [&](const RowId& r) { order(r, "delivered"); }, true},
      {"cancelled order", 0, [&](const RowId& r) { order(r, "cancelled"); }, false},
      {"deleted order", 0, [&](const RowId& r) { order(r, "ready", true); }, false},
  };
  std::vector<RowId> requests;
  // Every case is in place before the single call, because the clean-up takes no request id and
  // goes through all photos at once.
  for (const auto& c : cases) {
    requests.push_back(new_row_id());
    photo(requests.back(), c.created_at);
    c.claim(requests.back());
  }
  auto deleted = delete_abandoned_rx_images(db_, cutoff);
  ASSERT_TRUE(deleted.has_value());
  // The unclaimed old photo and those of the cancelled and the deleted order.
  EXPECT_EQ(*deleted, 3);
  // The total could be right with the wrong photos deleted, so each request is checked too.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(photos_of(requests[i]), cases[i].kept ? 1 : 0) << cases[i].name;
  }
}

}  // namespace
}  // namespace rv::storage
