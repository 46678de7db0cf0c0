/*
 * Checks the bills list and the board against a migrated database. Each test writes its bills
 * under one supplier with 30 credit days, whose name holds a percent sign so that the search has a
 * wildcard to match literally.
 */
#include "storage/purchases/purchase_list.hpp"

#include <gtest/gtest.h>

#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

class PurchaseListTest : public testing::MigratedDbTest {
 protected:
  // Stores a bill with one line, so its item count is 1. The supplier name is copied onto the
  // bill, as the list searches that copy and not the supplier's row.
  RowId bill(std::string grn, std::string received, std::string status, std::int64_t total,
             std::string invoice_date = "2026-12-01") {
    const RowId id = put("purchases", {{"supplier_id", supplier_}, {"supplier_name", "Apex 50%"}, {"supply", "intra"},
                                       {"grn_no", grn}, {"invoice_no", "INV-" + grn}, {"received_date", received},
                                       {"invoice_date", invoice_date}, {"status", status}, {"total", total}});
    put("purchase_lines", {{"purchase_id", id}, {"medicine_id", new_row_id()}, {"batch_id", new_row_id()},
                           {"pack_size", 1}, {"qty", 1}, {"units", 1}, {"mrp", 100}});
    return id;
  }

  void SetUp() override {
    MigratedDbTest::SetUp();
    supplier_ = put("suppliers", {{"name", "Apex 50%"}, {"credit_days", 30}});
  }

  RowId supplier_;
};

TEST_F(PurchaseListTest, ThePageFiltersCountsPostedMoneyAndReadsTheDueDate) {
  bill("G1", "2026-12-01", "posted", 1000);
  bill("G2", "2026-12-03", "cancelled", 700);
  const RowId newest = bill("G3", "2026-12-05", "posted", 300, "not a date");

  // The limit cuts the rows to two while the count stays 3. The cancelled 700 is counted as a bill
  // but left out of the money: 1000 + 300 = 1300.
  auto all = query_purchase_page(db_, {.limit = 2});
  ASSERT_TRUE(all) << describe_storage_error(all.error());
  EXPECT_EQ(all->total, 3);
  EXPECT_EQ(all->amount, 1300);
  ASSERT_EQ(all->rows.size(), 2U);
  const PurchaseListRow& top = all->rows[0];
  EXPECT_EQ(top.id, newest);
  EXPECT_EQ(top.items, 1);
  EXPECT_EQ(top.due_date, "");
  EXPECT_EQ(all->rows[1].status, domain::DocStatus::Cancelled);

  struct Case {
    PurchaseListQuery query;
    std::int64_t total;
  };
  // Without escaping, 5_ would match the 50 in the supplier's name and find all three bills.
  const Case cases[] = {
      {{.from = "2026-12-02", .to = "2026-12-04"}, 1},
      {{.status = domain::DocStatus::Posted}, 2},
      {{.q = " g3 "}, 1},
      {{.q = "50%"}, 3},
      {{.q = "5_"}, 0},  // LIKE wildcards are matched as typed
      {{.supplier_id = new_row_id()}, 0},
  };
  for (const Case& c : cases) {
    auto page = query_purchase_page(db_, c.query);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total, c.total) << c.query.q << c.query.from;
  }
  // The limit is left at 0 and becomes 1, so this reads just the third bill, the oldest.
  auto old = query_purchase_page(db_, {.offset = 2});
  ASSERT_TRUE(old);
  ASSERT_EQ(old->rows.size(), 1U);
  EXPECT_EQ(old->rows[0].grn_no, "G1");
  EXPECT_EQ(old->rows[0].due_date, "2026-12-31");
}

TEST_F(PurchaseListTest, TheBoardTakesRecentPostedBillsAndOlderOnesOfASupplierStillOwed) {
  const RowId recent = bill("G1", "2026-12-05", "posted", 300);
  const RowId old = bill("G2", "2026-10-01", "posted", 200);
  bill("G3", "2026-12-06", "cancelled", 100);
  auto board = load_purchase_board_rows(db_, "2026-12-01");
  ASSERT_TRUE(board);
  ASSERT_EQ(board->size(), 1U);
  EXPECT_EQ((*board)[0].id, recent);
  EXPECT_EQ((*board)[0].due_date, "2026-12-31");

  // With 200 owed, the October bill joins although it is older than the given date; the cancelled
  // one still stays out.
  put("supplier_ledger", {{"supplier_id", supplier_}, {"entry_date", "2026-10-01"}, {"kind", "purchase"},
                          {"amount", 200}});
  board = load_purchase_board_rows(db_, "2026-12-01");
  ASSERT_TRUE(board);
  ASSERT_EQ(board->size(), 2U);
  EXPECT_EQ((*board)[1].id, old);
  EXPECT_EQ((*board)[1].items, 1);
}

}  // namespace
}  // namespace rv::storage
