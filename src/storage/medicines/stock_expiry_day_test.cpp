// The reorder list's unexpired stock and the stock summary's expiry counts on the day a batch
// expires and the day after.
#include <gtest/gtest.h>

#include "storage/medicines/stock_summary.hpp"
#include "storage/medicines/stock_test_support.hpp"
#include "storage/purchases/reorder_store.hpp"

namespace rv::storage {
namespace {

class StockExpiryDayTest : public testing::StockDbTest {};

TEST_F(StockExpiryDayTest, ReorderListAndSummaryAcrossTheDayAnExpiryEnds) {
  const RowId m = add_medicine("M", 10);
  // The level of 100 is above the 65 units held, so the medicine is low on each of the three days
  // and the reorder list has one row to read.
  ASSERT_TRUE(db_.execute("UPDATE medicines SET reorder_units = 100 WHERE id = ?1", m.text()));
  add_batch(m, testing::BatchSpec("M1", "2026-03-15").prices(100, 100).units(20));
  add_batch(m, testing::BatchSpec("M2", "2026-09-30").prices(100, 100).units(5));
  add_batch(m, testing::BatchSpec("M3", "2026-01-31").prices(100, 100).units(40));

  // An expiry day still counts as unexpired: on 15 March M1 gives 20 + 5 = 25 units, and a day
  // later only M2's 5 remain. Expiring and expired count medicines, not batches, so M1 and M3 both
  // past their date still make 1.
  const struct {
    std::string_view today;
    std::int64_t unexpired;
    std::int64_t expiring;
    std::int64_t expired;
  } days[] = {{"2026-03-15", 25, 1, 1}, {"2026-03-16", 5, 0, 1}, {"2026-01-31", 65, 1, 0}};
  for (const auto& day : days) {
    auto low = query_low_stock(db_, day.today, std::nullopt);
    ASSERT_TRUE(low) << describe_storage_error(low.error());
    ASSERT_EQ(low->size(), 1U) << day.today;
    EXPECT_EQ((*low)[0].stock_units, day.unexpired) << day.today;

    auto s = read_stock_summary(db_, day.today, "2026-06-30");
    ASSERT_TRUE(s) << describe_storage_error(s.error());
    EXPECT_EQ(s->expiring, day.expiring) << day.today;
    EXPECT_EQ(s->expired, day.expired) << day.today;
    EXPECT_EQ(s->low, 1) << "65 units in stock, expired ones included";
    EXPECT_EQ(s->out, 0);
    // The value keeps expired batches: 65 units at 100 paise per pack of 10 make 650 on each day.
    EXPECT_EQ(s->value_mrp, 650);
  }
}

}  // namespace
}  // namespace rv::storage
