/*
 * Runs the expiry board builder on a test database with a fixed business date, so that days left
 * can be stated exactly. The fixture adds medicines in packs of 10, builds the board and can index
 * its cards by number. The tests cover the column limits, the choice between cost and MRP, the
 * separate caps for expired and expiring stock, and write-off cards. Debit-note cards are not
 * covered here.
 */
#include "app/boards/expiry_board.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <fmt/format.h>

#include "storage/medicines/stock_test_support.hpp"

namespace rv::app {
namespace {

using storage::RowId;
using storage::testing::BatchSpec;

// The expiry dates in the tests are counted from this day, so changing it shifts the expected
// columns and ages.
const domain::Date kToday{2026, 3, 15};

class ExpiryBoardTest : public storage::testing::StockDbTest {
 protected:
  RowId medicine(std::string name, std::string rack = "") {
    auto f = fields(std::move(name), 10);
    f.pack_label = "strip of 10";
    f.rack = std::move(rack);
    f.barcode = "";
    return add_medicine(f);
  }
  // A failed build is reported and gives an empty board, so the test goes on to its own checks
  // without reading a missing value.
  Board board(bool costs = true) {
    auto built = build_expiry_board(db_, kToday, costs);
    EXPECT_TRUE(built) << (built ? "" : storage::describe_storage_error(built.error()));
    return built ? *built : Board{};
  }
  // A later card with the same number replaces an earlier one, so this suits tests in which each
  // batch gives one card. Write-offs of one batch share its number and need the plain list.
  static std::map<std::string, BoardCard> by_number(const Board& b) {
    std::map<std::string, BoardCard> cards;
    for (const auto& c : b.cards) cards[c.number] = c;
    return cards;
  }
};

TEST_F(ExpiryBoardTest, ColumnsAgesAndChipsByDaysLeft) {
  const RowId m = medicine("Dolo 650", "A3");
  struct Case {
    const char* batch;
    const char* expiry;
    const char* column;  // "" when off the board
    std::int64_t age;
    const char* chip;
    BoardTone tone;
  };
  // Pairs of dates on either side of each limit: today and yesterday, then 30 and 31, 60 and 61,
  // and 90 and 91 days ahead. From 15 March, 30 days lead to 14 April and 90 days to 13 June.
  const Case cases[] = {
      {"TODAY", "2026-03-15", "d30", 0, "Exp 15 Mar", BoardTone::Amber},
      {"YDAY", "2026-03-14", "expired", 1, "Expired 14 Mar", BoardTone::Red},
      {"D30", "2026-04-14", "d30", -30, "Exp 14 Apr", BoardTone::Amber},
      {"D31", "2026-04-15", "d60", -31, "Exp 15 Apr", BoardTone::Gray},
      {"D60", "2026-05-14", "d60", -60, "Exp 14 May", BoardTone::Gray},
      {"D61", "2026-05-15", "d90", -61, "Exp 15 May", BoardTone::Gray},
      {"D90", "2026-06-13", "d90", -90, "Exp 13 Jun", BoardTone::Gray},
      {"D91", "2026-06-14", "", 0, "", BoardTone::Gray},
  };
  // 25 units in packs of 10 make the two full packs and five loose units that the detail text is
  // checked for.
  for (const Case& c : cases) add_batch(m, BatchSpec(c.batch, c.expiry).units(25));
  // Its expiry lies well inside the window, so only the lack of stock can keep it off the board.
  add_batch(m, BatchSpec("EMPTY", "2026-03-20").units(0));

  const auto cards = by_number(board());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.batch);
    if (*c.column == '\0') {
      EXPECT_FALSE(cards.contains(c.batch));
      continue;
    }
    ASSERT_TRUE(cards.contains(c.batch));
    const BoardCard& card = cards.at(c.batch);
    EXPECT_EQ(card.column, c.column);
    EXPECT_EQ(card.age_days, c.age);
    EXPECT_EQ(card.chip, c.chip);
    EXPECT_EQ(card.tone, c.tone);
    EXPECT_EQ(card.detail, "2 × strip of 10 + 5 · rack A3");
    EXPECT_EQ(card.date, c.expiry);
  }
  EXPECT_FALSE(cards.contains("EMPTY"));
}

TEST_F(ExpiryBoardTest, ValuesAtCostOnlyForThoseWhoSeeCosts) {
  const RowId m = medicine("Azee 500");
  add_batch(m, BatchSpec("COST", "2026-04-01").prices(10'000, 10'000).costing(7'001).units(5));
  add_batch(m, BatchSpec("NOCOST", "2026-04-02").prices(10'000, 10'000).units(20));
  auto with = by_number(board(true));
  EXPECT_EQ(with["COST"].amount, 3'501);  // 5 × 70.01 ÷ 10, half up
  EXPECT_EQ(with["COST"].amount_note, "at cost");
  EXPECT_EQ(with["COST"].detail, "5 loose");
  // No cost is recorded, so the MRP applies even for a user who sees costs: 20 × 10,000 ÷ 10 =
  // 20,000.
  EXPECT_EQ(with["NOCOST"].amount, 20'000);
  EXPECT_EQ(with["NOCOST"].amount_note, "at MRP (no cost)");
  EXPECT_EQ(with["NOCOST"].detail, "2 × strip of 10");
  auto without = by_number(board(false));
  // The same batch without cost access is valued at MRP: 5 × 10,000 ÷ 10 = 5,000.
  EXPECT_EQ(without["COST"].amount, 5'000);
  EXPECT_EQ(without["COST"].amount_note, "at MRP");
  EXPECT_FALSE(board(false).costs);
}

TEST_F(ExpiryBoardTest, OldExpiredStockDoesNotPushExpiringBatchesOff) {
  const RowId m = medicine("Crocin");
  // One transaction around the whole loop spares a separate commit for each of the 1,201 expired
  // batches.
  ASSERT_TRUE(db_.exec("BEGIN"));
  // The bound is inclusive, which gives one batch more than the cap. The years cycle through 2000
  // to 2019, so several batches share each date and dropping one still leaves others dated
  // 2000-01-01.
  for (int i = 0; i <= kExpiredBatchCards; ++i) {
    add_batch(m, BatchSpec(fmt::format("OLD{:04}", i), fmt::format("{}-01-01", 2000 + i % 20)).units(1));
  }
  add_batch(m, BatchSpec("SOON", "2026-03-20").units(1));
  ASSERT_TRUE(db_.exec("COMMIT"));
  const Board b = board();
  // The expired cards fill their cap of 1,200 and the one expiring batch is added on top, which a
  // shared cap wouldn't allow.
  ASSERT_EQ(b.cards.size(), static_cast<std::size_t>(kExpiredBatchCards + 1));
  EXPECT_EQ(b.cards.back().number, "SOON");
  EXPECT_EQ(b.cards.front().date, "2000-01-01") << "oldest first among those kept";
  EXPECT_EQ(b.cards[b.cards.size() - 2].date, "2019-01-01");
}

TEST_F(ExpiryBoardTest, RecentWriteOffs) {
  const RowId m = medicine("Pan 40");
  // The expiry lies beyond the 90-day window, so the batch gives no card of its own and just the
  // two write-offs remain.
  const RowId batch = add_batch(m, BatchSpec("WO1", "2027-01-31").prices(10'000, 10'000).costing(6'000).units(30));
  ASSERT_TRUE(storage::apply_stock_move(db_, identity_, batch, {"", -12, std::nullopt, storage::StockMoveKind::WriteOff}));
  ASSERT_TRUE(storage::apply_stock_move(db_, identity_, batch, {"Broken", -3, std::nullopt, storage::StockMoveKind::WriteOff}));
  const Board b = board();
  ASSERT_EQ(b.cards.size(), 2u);
  for (const BoardCard& card : b.cards) {
    EXPECT_EQ(card.column, "written_off");
    EXPECT_EQ(card.chip, "Written off");
    EXPECT_EQ(card.party_id, batch);
    EXPECT_EQ(card.amount_note, "at cost");
  }
  std::map<std::string, std::int64_t> amounts;
  // Both cards have the same batch number, so the detail text tells them apart. At 6,000 per pack
  // of 10, 12 units cost 7,200 and 3 units cost 1,800.
  for (const BoardCard& card : b.cards) amounts[card.detail] = *card.amount;
  EXPECT_EQ(amounts["12 units"], 7'200);
  EXPECT_EQ(amounts["3 units · Broken"], 1'800);
}

}  // namespace
}  // namespace rv::app
