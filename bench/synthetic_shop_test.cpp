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

class SyntheticShopTest : public storage::testing::MigratedDbTest {
 protected:
  std::int64_t count(std::string_view sql) {
    auto n = db_.query_int(sql);
    EXPECT_TRUE(n) << sql;
    return n.value_or(-1);
  }
};

// The shop is written through the stores and the postings, so a small one must read back whole
// through the program's own checks and screens, as a shop that billed for two years would.
TEST_F(SyntheticShopTest, ASmallShopIsWholeAndConsistent) {
  const ShopSize size{400, 800, 300, 60, 900, 2000};
  const ShopFacts facts = fill_synthetic_shop(db_, size);
  EXPECT_EQ(count("SELECT count(*) FROM medicines"), size.medicines + 1);
  EXPECT_EQ(count("SELECT count(*) FROM batches"), size.batches + 1);
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM stock_moves WHERE medicine_id = ?1", facts.busy_medicine_id),
            size.busy_moves);
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM medicines WHERE barcode = ?1", facts.barcode), 1);
  EXPECT_GT(count("SELECT count(*) FROM medicines WHERE reorder_units > 0"), 0);
  EXPECT_GT(count("SELECT count(*) FROM batches WHERE qty_units = 0"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM customers"), size.customers);
  // A bill on credit too small to round to a rupee puts nothing on the khata.
  EXPECT_GT(count("SELECT count(*) FROM khata"), size.khata_rows * 9 / 10);
  EXPECT_LE(count("SELECT count(*) FROM khata"), size.khata_rows);
  EXPECT_GT(count("SELECT count(*) FROM sale_lines l JOIN sales s ON s.id = l.sale_id WHERE s.customer_id IS NULL"),
            size.sale_lines - 7);
  EXPECT_GT(count("SELECT count(*) FROM sales WHERE customer_id IS NOT NULL"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM (SELECT customer_id FROM khata GROUP BY customer_id HAVING sum(amount) < 0)"), 0)
      << "no one is owed money by the shop";

  auto problems = storage::check_consistency(db_);
  ASSERT_TRUE(problems);
  for (const auto& problem : *problems) ADD_FAILURE() << problem.label << ": " << problem.count;

  // Each series runs without a gap in the order of its moments, and its counter stands at its
  // last number, so the program's next bill and receipt follow on.
  EXPECT_EQ(count("SELECT count(*) FROM (SELECT fy, count(*) AS n, max(CAST(substr(bill_no, -6) AS INTEGER)) AS top "
                  "FROM sales GROUP BY fy) WHERE n <> top"),
            0);
  EXPECT_EQ(count("SELECT count(*) FROM (SELECT created_at, lag(created_at) OVER (PARTITION BY fy ORDER BY bill_no) "
                  "AS before FROM sales) WHERE created_at < before"),
            0);
  EXPECT_EQ(count("SELECT count(*) FROM (SELECT fy, count(*) AS n FROM sales GROUP BY fy) s "
                  "LEFT JOIN counters c ON c.scope = 'sale:' || s.fy WHERE c.value IS NOT s.n"),
            0);
  EXPECT_EQ(count("SELECT count(*) FROM (SELECT substr(receipt_no, -11, 4) AS fy, count(*) AS n, "
                  "max(CAST(substr(receipt_no, -6) AS INTEGER)) AS top FROM khata WHERE kind = 'payment' GROUP BY fy) "
                  "WHERE n <> top"),
            0);
  // Bills are made in open hours on their own date, none after now.
  EXPECT_EQ(count("SELECT count(*) FROM sales WHERE bill_date <> date(created_at / 1000 + 19800, 'unixepoch')"), 0);
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM sales WHERE created_at > ?1", domain::now_ms()), 0);

  auto dues = storage::query_customer_page(db_, {"", true, 500, 0});
  ASSERT_TRUE(dues);
  EXPECT_GT(dues->with_dues, 0);
  EXPECT_LT(dues->with_dues, size.customers) << "some have settled";
  auto board = app::build_khata_board(db_, domain::ist_date_from_ms(domain::now_ms()));
  ASSERT_TRUE(board);
}

// The buying side goes through the supplier save, the pricing and the postings, so its bills,
// payments, debit notes, batches, stock and supplier ledger must agree as posted ones do.
TEST_F(SyntheticShopTest, TheBuyingSideIsPostedBillsPaymentsAndReturnsOverTheShopsOwnBatches) {
  const ShopSize size{300, 600, 50, 0, 0, 0};
  fill_synthetic_shop(db_, size);
  const std::int64_t batches = count("SELECT count(*) FROM batches");
  const BuyingSize buying{6, 1500, 120};
  const std::string busiest = fill_buying_side(db_, buying);

  EXPECT_EQ(count("SELECT count(*) FROM suppliers"), buying.suppliers);
  EXPECT_EQ(count("SELECT count(*) FROM purchase_lines"), buying.purchase_lines);
  EXPECT_EQ(count("SELECT count(*) FROM batches"), batches) << "every line tops up a batch of the shop";
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM purchases WHERE supplier_id = ?1", busiest),
            count("SELECT max(n) FROM (SELECT count(*) AS n FROM purchases GROUP BY supplier_id)"));
  EXPECT_EQ(count("SELECT count(*) FROM medicines WHERE reorder_units > 0"), buying.reorder_levels);
  EXPECT_GT(count("SELECT count(DISTINCT received_date) FROM purchases"), 30) << "spread over two years";
  EXPECT_GT(count("SELECT count(*) FROM purchase_returns"), 0);
  EXPECT_GT(count("SELECT count(DISTINCT mode) FROM supplier_ledger WHERE kind = 'payment'"), 3);
  EXPECT_EQ(count("SELECT count(*) FROM (SELECT supplier_id FROM supplier_ledger GROUP BY supplier_id "
                  "HAVING sum(amount) < 0)"),
            0)
      << "no supplier is paid more than it was owed";
  auto problems = storage::check_consistency(db_);
  ASSERT_TRUE(problems);
  for (const auto& problem : *problems) ADD_FAILURE() << problem.label << ": " << problem.count;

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
