/*
 * Checks the pack arithmetic on its own, then the whole reorder list against a test database. The
 * fixture's helpers insert medicines, bills and orders as rows, so a test can set up states such
 * as a cancelled bill or a deleted order directly. Results are read through load_reorder_list with
 * today's date, either by name or in list order.
 */
#include "app/purchases/reorder_list.hpp"

#include <gtest/gtest.h>

#include <map>

#include <fmt/format.h>

#include "app/purchases/purchase_test_fixture.hpp"

namespace rv::app {
namespace {

using testing::PurchaseTest;

TEST(SuggestPacks, TwiceTheLevelLessWhatIsOnOrder) {
  struct Case {
    std::int64_t stock, level, pack, on_order, packs;
  };
  // With a stock of 4 and a level of 10 the need is 16: 16 packs of one, or 10 when 6 are on
  // order. A pack of 0 gives the same 16 as a pack of 1. Three packs on order against a need of 2
  // give 0, while full stock with nothing on order still gives 1.
  const Case cases[] = {
      {0, 10, 10, 0, 2},  {5, 10, 10, 0, 2}, {5, 10, 10, 1, 1}, {5, 10, 10, 3, 0},
      {4, 10, 1, 0, 16},  {4, 10, 1, 6, 10}, {4, 10, 0, 0, 16}, {20, 10, 10, 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(suggest_packs(c.stock, c.level, c.pack, c.on_order), c.packs)
        << c.stock << "/" << c.level << " pack " << c.pack << " on order " << c.on_order;
  }
}

class ReorderListTest : public PurchaseTest {
 protected:
  // Adds a medicine with the given reorder level and no stock, so by itself it counts as empty.
  // Tests add batches where they need some.
  storage::RowId low(std::string name, std::int64_t level, bool active = true) {
    auto f = fields(std::move(name), "Cipla", 10);
    f.reorder_units = level;
    const storage::RowId id = medicine(f);
    if (!active) {
      // The handle from lock_db lives only to the end of this block, before later helpers ask for
      // their own.
      auto db = lock_db(app());
      EXPECT_TRUE((*db)->execute("UPDATE medicines SET active = 0 WHERE id = ?1", id.text()));
    }
    return id;
  }
  // A posted bill line of the supplier for the medicine, received on the date.
  void bought(const storage::RowId& medicine_id, const storage::Supplier& s, std::string received,
              domain::Paise rate, std::int64_t qty = 1, std::string status = "posted") {
    const storage::RowId bill = put("purchases", {{"supplier_id", s.id},
                                                  {"supplier_name", s.name},
                                                  {"received_date", received},
                                                  {"invoice_date", received},
                                                  {"status", status},
                                                  {"supply", "intra"}});
    bill_line_row(bill, medicine_id, qty, rate);
  }
  // A non-zero deleted_at marks the order as deleted; otherwise the column is left out of the
  // insert.
  storage::RowId order(const storage::Supplier& s, std::string status, std::int64_t deleted_at = 0) {
    std::map<std::string, storage::SqlValue> v{{"supplier_id", s.id}, {"supplier_name", s.name},
                                               {"status", status}, {"order_date", today_text()}};
    if (deleted_at) v["deleted_at"] = deleted_at;
    return put("purchase_orders", v);
  }
  void order_line(const storage::RowId& po, const storage::RowId& medicine_id, std::int64_t qty,
                  std::int64_t received = 0) {
    put("purchase_order_lines", {{"po_id", po}, {"medicine_id", medicine_id}, {"qty", qty}, {"received", received}});
  }
  // Keyed by name for easy lookup, which loses the list's order and would merge medicines of the
  // same name. Use names() where order or count matters.
  std::map<std::string, ReorderLine> list(std::optional<storage::RowId> supplier = std::nullopt) {
    auto db = lock_db(app());
    auto rows = load_reorder_list(**db, today_text(), supplier);
    EXPECT_TRUE(rows) << (rows ? "" : storage::describe_storage_error(rows.error()));
    std::map<std::string, ReorderLine> by_name;
    // EXPECT_TRUE does not stop the test, so a failed query goes on as an empty list and does not
    // touch a missing value.
    for (auto& r : rows.value_or(std::vector<ReorderLine>{})) by_name[r.name] = r;
    return by_name;
  }
  std::vector<std::string> names(std::optional<storage::RowId> supplier = std::nullopt) {
    auto db = lock_db(app());
    auto rows = load_reorder_list(**db, today_text(), supplier);
    EXPECT_TRUE(rows) << (rows ? "" : storage::describe_storage_error(rows.error()));
    std::vector<std::string> out;
    for (auto& r : rows.value_or(std::vector<ReorderLine>{})) out.push_back(r.name);
    return out;
  }
};

// Covers both sides of the limit: 10 units at level 10 are listed, 11 are not. A level of 0 keeps
// a medicine out even with no stock, and so does being inactive.
TEST_F(ReorderListTest, ListsUnexpiredStockAtOrBelowTheLevel) {
  const auto at_level = low("At level", 10);
  batch(at_level, "A", date_in_days(30), 10);
  const auto above = low("Above", 10);
  batch(above, "B", date_in_days(30), 11);
  const auto expired = low("Expired stock", 10);
  batch(expired, "C", date_in_days(-1), 50);
  batch(expired, "D", today_text(), 3);  // expiring today still counts
  low("No level", 0);
  low("Switched off", 10, false);

  auto rows = list();
  // Must come before the lookups, because operator[] on the map adds an empty line for a name that
  // is missing.
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows["At level"].stock_units, 10);
  EXPECT_EQ(rows["At level"].suggest_packs, 1);
  EXPECT_EQ(rows["Expired stock"].stock_units, 3);
  // Only the 3 units expiring today count, so 2 × 10 - 3 = 17 units are needed, which is 2 packs
  // of 10.
  EXPECT_EQ(rows["Expired stock"].suggest_packs, 2);
  EXPECT_FALSE(rows["Expired stock"].last_supplier_id.has_value());
}

// Apollo's bill of two days ago must win. The two later Medplus bills do not count, one having no
// paid packs and the other being cancelled.
TEST_F(ReorderListTest, LastSupplierAndPacksStillOnOrder) {
  const storage::Supplier medplus = supplier("Medplus");
  const storage::Supplier apollo = supplier("Apollo");
  const auto dolo = low("Dolo", 10);
  bought(dolo, medplus, date_in_days(-5), 3000);
  bought(dolo, apollo, date_in_days(-2), 3100);
  bought(dolo, medplus, date_in_days(-1), 2900, 0);                 // free packs only
  bought(dolo, medplus, date_in_days(-1), 2800, 5, "cancelled");  // cancelled bill

  const auto open = order(apollo, "open");
  order_line(open, dolo, 3, 2);  // 1 still to come
  const auto partial = order(apollo, "partial");
  // The surplus of 3 must not be set off against the open order: 1 + 0 gives 1, where plain
  // subtraction would give -2.
  order_line(partial, dolo, 2, 5);  // received more than ordered: 0
  // Neither this closed order nor the deleted one below adds its 9 packs.
  order_line(order(apollo, "closed"), dolo, 9);
  order_line(order(apollo, "open", 1), dolo, 9);

  auto rows = list();
  ASSERT_EQ(rows.count("Dolo"), 1U);
  const ReorderLine& line = rows["Dolo"];
  EXPECT_EQ(line.last_supplier_id, apollo.id);
  EXPECT_EQ(line.last_supplier, "Apollo");
  EXPECT_EQ(line.last_rate, 3100);
  EXPECT_EQ(line.on_order, 1);
  // Twice the level with no stock is 20 units, or 2 packs, less the 1 on order.
  EXPECT_EQ(line.suggest_packs, 1);

  EXPECT_EQ(list(apollo.id).size(), 1U);
  // Medplus did deliver Dolo, but not last, so filtering by it finds nothing.
  EXPECT_TRUE(list(medplus.id).empty());
}

// The filled shares are 0 for the three empty ones, 10/30 for third, 5/10 for Half and 9/10 for
// Late. third precedes Half although it has more units and a later name, so the share decides. "b
// empty" between A and C shows that names are compared without regard to case.
TEST_F(ReorderListTest, EmptiestFirstThenByNameAtMost500AndTheSupplierChosenBeforeTheCap) {
  const storage::Supplier medplus = supplier("Medplus");
  batch(low("Half", 10), "H", date_in_days(30), 5);
  batch(low("third", 30), "T", date_in_days(30), 10);
  const auto late = low("Late", 10);
  batch(late, "L", date_in_days(30), 9);
  bought(late, medplus, date_in_days(-3), 3000);
  low("b empty", 10);
  low("A empty", 10);
  low("C empty", 10);

  EXPECT_EQ(names(), (std::vector<std::string>{"A empty", "b empty", "C empty", "third", "Half", "Late"}));

  // The number is padded to three digits so that order by name equals order by number.
  for (int i = 0; i < 500; ++i) low(fmt::format("Empty {:03}", i), 10);
  const std::vector<std::string> all = names();
  ASSERT_EQ(all.size(), 500U);
  EXPECT_EQ(all.front(), "A empty");
  // The three earlier empty medicines come first and leave 497 places, which are numbers 000 to
  // 496.
  EXPECT_EQ(all.back(), "Empty 496");
  EXPECT_EQ(names(medplus.id), std::vector<std::string>{"Late"}) << "the 509th of the whole list";
}

}  // namespace
}  // namespace rv::app
