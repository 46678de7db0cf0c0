#include "synthetic_shop.hpp"

#include <gtest/gtest.h>

#include "app/customers/khata_board.hpp"
#include "app/purchases/reorder_list.hpp"
#include "domain/dates.hpp"
#include "storage/customers/customer_store.hpp"
#include "storage/ledger_check.hpp"
#include "storage/rows_test_support.hpp"

namespace rv::bench {
namespace {

class SyntheticShopTest : public storage::testing::MigratedDbTest {};

// The shop is written through the stores, so a small one must read back whole through the
// program's own checks and screens.
TEST_F(SyntheticShopTest, ASmallShopIsWholeAndConsistent) {
  const ShopSize size{400, 800, 300, 60, 900, 2000};
  const ShopFacts facts = fill_synthetic_shop(db_, size);
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM medicines"), size.medicines + 1);
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM batches"), size.batches + 1);
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM stock_moves WHERE medicine_id = ?1", facts.busy_medicine_id),
            size.busy_moves);
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM medicines WHERE barcode = ?1", facts.barcode), 1);
  EXPECT_GT(*db_.query_int("SELECT count(*) FROM medicines WHERE reorder_units > 0"), 0);
  EXPECT_GT(*db_.query_int("SELECT count(*) FROM batches WHERE qty_units = 0"), 0);
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM customers"), size.customers);
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM khata"), size.khata_rows);
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM sale_lines"), size.sale_lines);
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM (SELECT customer_id FROM khata GROUP BY customer_id "
                           "HAVING sum(amount) < 0)"),
            0)
      << "no one is owed money by the shop";
  // The customers' bills are headers only, enough for the latest visit and the khata's
  // references; their lines and payments come with billing. Everything else must hold.
  auto problems = storage::check_consistency(db_);
  ASSERT_TRUE(problems);
  for (const auto& problem : *problems) {
    EXPECT_TRUE(problem.label.starts_with("bill ")) << problem.label;
  }

  auto dues = storage::query_customer_page(db_, {"", true, 500, 0});
  ASSERT_TRUE(dues);
  EXPECT_GT(dues->with_dues, 0);
  EXPECT_LT(dues->with_dues, size.customers) << "some have settled";
  auto board = app::build_khata_board(db_, domain::ist_date_from_ms(domain::now_ms()));
  ASSERT_TRUE(board);
}

// The buying side goes through the supplier save, the pricing and the posting, so its bills,
// batches, stock and supplier ledger must agree as a posted bill's do.
TEST_F(SyntheticShopTest, TheBuyingSideIsPostedBillsOverTheShopsOwnBatches) {
  const ShopSize size{300, 600, 50, 0, 0, 0};
  fill_synthetic_shop(db_, size);
  const std::int64_t batches = *db_.query_int("SELECT count(*) FROM batches");
  const BuyingSize buying{6, 1500, 120};
  const std::string busiest = fill_buying_side(db_, buying);

  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM suppliers"), buying.suppliers);
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM purchase_lines"), buying.purchase_lines);
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM batches"), batches) << "every line tops up a batch of the shop";
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM purchases WHERE supplier_id = ?1", busiest),
            *db_.query_int("SELECT max(n) FROM (SELECT count(*) AS n FROM purchases GROUP BY supplier_id)"));
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM medicines WHERE reorder_units > 0"), buying.reorder_levels);
  EXPECT_GT(*db_.query_int("SELECT count(DISTINCT received_date) FROM purchases"), 30) << "spread over two years";
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM purchases p WHERE total <> (SELECT sum(amount) FROM "
                           "supplier_ledger s WHERE s.ref_id = p.id AND s.kind = 'purchase')"),
            0);
  auto problems = storage::check_consistency(db_);
  ASSERT_TRUE(problems);
  EXPECT_TRUE(problems->empty()) << problems->front().label;

  auto listed = app::load_reorder_list(db_, domain::format_date(domain::ist_date_from_ms(domain::now_ms())),
                                       std::nullopt);
  ASSERT_TRUE(listed);
  EXPECT_GT(listed->size(), 10U);
  EXPECT_LT(listed->size(), static_cast<std::size_t>(buying.reorder_levels)) << "some levels are above the stock";
}

TEST(ShopSize, TakesItsOptionsAndLeavesTheRest) {
  char prog[] = "bench", m[] = "--medicines=1000", other[] = "--benchmark_filter=x", k[] = "--khata=5";
  char* argv[] = {prog, m, other, k};
  int argc = 4;
  const ShopSize size = take_shop_size(argc, argv);
  EXPECT_EQ(size.medicines, 1000);
  EXPECT_EQ(size.batches, 2000) << "twice the medicines unless given";
  EXPECT_EQ(size.khata_rows, 5);
  EXPECT_EQ(size.customers, ShopSize{}.customers);
  ASSERT_EQ(argc, 2);
  EXPECT_STREQ(argv[1], "--benchmark_filter=x");
}

}  // namespace
}  // namespace rv::bench
