/*
 * Exercises photo checking as a pure function and then adding, listing, showing and removing
 * against the counter fixture's database. The first test feeds texts that each stop at a known
 * check. The others follow a request through its open and saved states and count rows in the audit
 * tables to see what each step recorded.
 */
#include "app/sales/prescription_photos.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sales/counter_test_fixture.hpp"
#include "storage/encoding.hpp"

namespace rv::app {
namespace {

// Builds a file that passes as JPEG by its first three bytes alone, the rest being filler. The
// size must be at least 3, or the writes below run past the end.
std::vector<std::uint8_t> jpeg(std::size_t size) {
  std::vector<std::uint8_t> bytes(size, 0x42);
  bytes[0] = 0xFF;
  bytes[1] = 0xD8;
  bytes[2] = 0xFF;
  return bytes;
}

std::string b64(const std::vector<std::uint8_t>& bytes) { return storage::base64_encode(bytes); }

TEST(PhotoTextTest, RefusesInTheOrderOfItsChecks) {
  const std::vector<std::uint8_t> png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0};
  // Nine bytes encode to twelve characters without padding, so the cases built from this text fail
  // for their own reason and not for a padding one.
  const std::string small = b64(jpeg(9));
  struct Case {
    const char* name;
    std::string text;
    std::string outcome;  // the mime, or the refusal
  };
  // Ten bytes encode to sixteen characters ending in two padding signs, so cutting at 14 removes
  // just the padding. In "/9j/QkJ=" the J carries a set bit that belongs to no byte; the canonical
  // letter is I, as in the decode check after the loop. The texts of exclamation marks show which
  // check fires: at the limit decoding is tried and fails, one character over the size refusal
  // comes first.
  const std::vector<Case> cases = {
      {"jpeg", small, "image/jpeg"},
      {"png", b64(png), "image/png"},
      {"white space around", " \n" + small + "\r\n", "image/jpeg"},
      {"white space inside", small.substr(0, 4) + " " + small.substr(4), "This is not a photo"},
      {"data URL prefix", "data:image/jpeg;base64," + small, "This is not a photo"},
      {"missing padding", b64(jpeg(10)).substr(0, 14), "This is not a photo"},
      {"bits under the padding", "/9j/QkJ=", "This is not a photo"},
      {"url-safe alphabet", "_9j_", "This is not a photo"},
      {"gif", b64({'G', 'I', 'F', '8', '9', 'a'}), "Use a JPEG or PNG photo"},
      {"pdf", b64({'%', 'P', 'D', 'F', '-', '1'}), "Use a JPEG or PNG photo"},
      {"empty", "", "Use a JPEG or PNG photo"},
      {"half a jpeg marker", b64({0xFF, 0xD8}), "Use a JPEG or PNG photo"},
      {"largest file", b64(jpeg(kMaxPhotoBytes)), "image/jpeg"},
      {"one byte more", b64(jpeg(kMaxPhotoBytes + 1)), "This photo is too large"},
      {"longest text is decoded", std::string(kMaxPhotoText, '!'), "This is not a photo"},
      {"one character more is not", std::string(kMaxPhotoText + 1, '!'), "This photo is too large"},
  };
  for (const auto& c : cases) {
    auto photo = check_photo_text(c.text);
    // One column serves both results: the mime of an accepted photo or the message of a refused
    // one.
    EXPECT_EQ(photo ? photo->mime : photo.error().message, c.outcome) << c.name;
    if (!photo) {
      EXPECT_EQ(photo.error().kind, ErrorKind::Validation) << c.name;
    }
  }
  // Eight characters with one padding sign decode to five bytes, so this pins the content as well
  // as the mime.
  EXPECT_EQ(check_photo_text("/9j/QkI=")->bytes, (std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0x42, 0x42}));
}

class RxPhotosTest : public testing::CounterTest {
 protected:
  // Each call sends a fresh JPEG of the given size, which lets a test tell photos apart by their
  // size.
  AppResult<storage::RxImage> add(const storage::RowId& request, std::size_t size = 10) {
    return attach_rx_photo(app(), actor_, RxAddArgs{request, b64(jpeg(size))});
  }
};

TEST_F(RxPhotosTest, ABillRequestKeepsAtMostFourPhotos) {
  const storage::RowId request = storage::new_row_id();
  std::vector<storage::RxImage> added;
  // The sizes run from 10 to 13, so the fourth answer must report 13; a mix-up with an earlier
  // photo would show.
  for (int i = 0; i < 4; ++i) {
    auto photo = add(request, 10 + static_cast<std::size_t>(i));
    ASSERT_TRUE(photo.has_value()) << photo.error().message;
    added.push_back(*photo);
  }
  EXPECT_EQ(added[3].size, 13);
  EXPECT_EQ(added[3].by_name, "Asha Rao");
  EXPECT_EQ(add(request).error(), AppError::validation("A bill keeps at most 4 prescription photos"));
  EXPECT_TRUE(add(storage::new_row_id()).has_value()) << "another request has its own four";

  // Removing one of the four frees a place: the next add succeeds and the list is back at four.
  ASSERT_TRUE(remove_rx_photo(app(), actor_, RxPhotoArgs{added[1].id}).has_value());
  EXPECT_TRUE(add(request).has_value());
  auto listed = list_rx_photos(app(), actor_, RxListArgs{request});
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->size(), 4U);
  EXPECT_EQ(audit_count("sales.rx_add"), 0) << "photos of an open bill are not audited";
  // Removing an open bill's photo must leave no delete row in change_log either.
  EXPECT_EQ(count("SELECT count(*) FROM change_log WHERE entity = 'rx_images' AND op = 'delete'"), 0);
}

TEST_F(RxPhotosTest, ASavedBillsPhotosAreAuditedAndStayWithIt) {
  const storage::RowId request = storage::new_row_id();
  auto before = add(request, 20);  // taken while the bill was open
  ASSERT_TRUE(before.has_value());
  // The bill is posted as "cancelled" on purpose: its photos are still expected to be audited and
  // kept.
  const storage::RowId bill = posted_bill(request, "cancelled");
  auto after = add(request, 25);
  ASSERT_TRUE(after.has_value());
  // One entry, not two: the photo added before the bill existed gets none, even after the bill is
  // saved.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'sales.rx_add' AND entity = 'sales' "
                  "AND entity_id = ?1",
                  bill.text()),
            1);
  EXPECT_EQ(last_audit_detail("sales.rx_add"), R"({"size":25})");

  // Both photos are refused, so what counts is whether a bill exists now, not whether it existed
  // when the photo was taken.
  for (const auto& id : {before->id, after->id}) {
    EXPECT_EQ(remove_rx_photo(app(), actor_, RxPhotoArgs{id}).error(),
              AppError::validation("This bill is saved; its prescription photos stay with it"));
  }
  // Viewing the same photo twice must leave two entries.
  for (int i = 0; i < 2; ++i) {
    auto shown = show_rx_photo(app(), actor_, RxPhotoArgs{after->id});
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown, "data:image/jpeg;base64," + b64(jpeg(25)));
  }
  EXPECT_EQ(audit_count("sales.rx_view"), 2);
  EXPECT_EQ(last_audit_detail("sales.rx_view"), "{}");
}

TEST_F(RxPhotosTest, AnOpenBillsPhotoIsShownAndRemovedWithoutAnEntry) {
  const storage::RowId request = storage::new_row_id();
  const std::vector<std::uint8_t> png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 7};
  auto photo = attach_rx_photo(app(), actor_, RxAddArgs{request, b64(png)});
  ASSERT_TRUE(photo.has_value());
  EXPECT_EQ(*show_rx_photo(app(), actor_, RxPhotoArgs{photo->id}), "data:image/png;base64," + b64(png));
  ASSERT_TRUE(remove_rx_photo(app(), actor_, RxPhotoArgs{photo->id}).has_value());
  // The pattern covers adding, viewing and removing at once, so none of the three steps above may
  // have left an entry.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action LIKE 'sales.rx%'"), 0);
  const AppError gone = AppError::not_found("prescription photo not found");
  EXPECT_EQ(show_rx_photo(app(), actor_, RxPhotoArgs{photo->id}).error(), gone);
  EXPECT_EQ(remove_rx_photo(app(), actor_, RxPhotoArgs{photo->id}).error(), gone);
}

}  // namespace
}  // namespace rv::app
