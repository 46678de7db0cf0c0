// The Stock group and the statutory registers on a small shop whose documents sit on fixed
// business dates: stock with and without a known cost, expiry, slow movers, one medicine's
// ledger, write-offs, and the Schedule H, H1 and X registers.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <tuple>

#include "app/purchases/reorder_list.hpp"
#include "app/reports/reports_test_fixture.hpp"
#include "app/reports/stock_move_texts.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/rows_test_support.hpp"

namespace rv::app {
namespace {

using testing::row_text;
using testing::rows_text;
using testing::ReportsTest;

// Tests build stock through the usual helpers, add single moves with `move`, and then date them
// with `moves_on`. The order matters: make the moves for one day, date them, then make the next
// ones. Moves left undated keep the present time, which puts them after the 2024 ranges used here.
class StockReportsTest : public ReportsTest {
 protected:
  // Writes a move straight through storage, with no document behind it, so its ledger row has only
  // the reason as reference. Units are signed: a write-off passes -5, a purchase 30.
  void move(const storage::RowId& batch_id, std::int64_t units, storage::StockMoveKind kind, std::string reason = "") {
    auto db = lock_db(app());
    // A copy, so setting the user on it leaves the app's own identity as it was.
    auto identity = app().identity;
    identity.created_by = admin_.user_id;
    ASSERT_TRUE(storage::apply_stock_move(**db, identity, batch_id, {std::move(reason), units, std::nullopt, kind}));
  }
  // Every stock move made since the last call happened on this business date, at 10:00 IST
  // (the ledger refuses updates, so its guard steps aside for the fixture).
  void moves_on(const std::string& date) {
    // 36,000,000 ms is ten hours after midnight, well inside the day.
    const std::int64_t at = ist_midnight_ms(date) + 36'000'000;
    auto db = lock_db(app());
    // The trigger is dropped, the rows are updated and the trigger is put back in one exec, so the
    // code under test afterwards meets the same guard as before. The WHERE clause takes only moves
    // newer than the last dated ones.
    ASSERT_TRUE((*db)->exec(fmt::format(
        "DROP TRIGGER stock_moves_no_update;\n"
        "UPDATE stock_moves SET created_at = {0} WHERE created_at > {1};\n"
        "CREATE TRIGGER stock_moves_no_update BEFORE UPDATE ON stock_moves\n"
        "BEGIN SELECT RAISE(ABORT, 'stock ledger is append-only'); END;",
        at, moved_until_)));
    // Moves just dated now carry exactly this time and so fail the "greater than" test next time.
    // After a call for 1 May, one for 10 May leaves the May 1 moves alone. The maximum keeps the
    // mark from going back if an earlier date is passed.
    moved_until_ = std::max(moved_until_, at);
  }

  // Starting at 0 makes the first call take every move so far.
  std::int64_t moved_until_ = 0;
};

TEST_F(StockReportsTest, StockValueCountsUnknownCostAsZeroAndFlagsIt) {
  const auto dolo = tablets("Dolo 650");
  batch(dolo, "D1", date_in_days(300), 25, 10000, 6000);  // 2.5 strips
  batch(dolo, "D0", date_in_days(-10), 10, 9000);         // expired, no cost
  const auto azee = tablets("azee");
  batch(azee, "A1", date_in_days(300), 10, 5000, 4000);
  // An empty batch, there to show that it changes nothing in the medicine's row.
  batch(azee, "A2", date_in_days(300), 0, 5000, 4000);
  auto r = report("stock_value");
  // Dolo at MRP is 25 × 1000 + 10 × 900 = 34000, the expired batch included; its cost is 25 × 600
  // = 15000, with nothing for the batch of unknown cost. "azee" before "Dolo" shows that the order
  // ignores case.
  EXPECT_EQ(rows_text(r), (std::vector<std::string>{"azee|A1|10|5000|4000|", "Dolo 650|A1|35|34000|15000|Some cost unknown"}));
  EXPECT_EQ(r.note, "Expired stock still on the shelf is included.");
}

TEST_F(StockReportsTest, NearExpiryAndSlowMovers) {
  const auto dolo = tablets("Dolo 650");
  // Expired three days ago and bought at no known cost: expected with -3 days left and an empty
  // cost cell.
  batch(dolo, "OLD", date_in_days(-3), 10, 10000);
  batch(dolo, "EDGE", date_in_days(30), 10, 10000, 7000);
  // One day past the limit of 30, so it must not be listed, while EDGE on the limit is.
  batch(dolo, "LATE", date_in_days(31), 10, 10000, 7000);
  auto r = report("near_expiry", {"", "", {}, 30});
  EXPECT_EQ(rows_text(r), (std::vector<std::string>{"Dolo 650|OLD|" + date_in_days(-3) + "|-3|10|10000|~|",
                                                    "Dolo 650|EDGE|" + date_in_days(30) + "|30|10|10000|7000|"}));
  // The two listed batches give 20 units, 20000 at MRP and 7000 at cost. The blank cost is skipped
  // and the days left are not summed.
  EXPECT_EQ(row_text(r.totals), "~|~|~|~|20|20000|7000|~");

  // Sold 10 days ago: slow over 9 days, not over 10 (the cut-off day counts as sold).
  const auto sold = tablets("Sold once");
  batch(sold, "S1", date_in_days(300), 20, 10000);
  // Leaves 15 of the 20 tablets, worth 15 × 1000 = 15000, which is what the slow movers row shows.
  const SaleDetail b = sell(bill({line(sold, 5)}, {cash(5000)}), cashier_);
  bill_on(b.sale.id, date_in_days(-10));
  auto slow9 = rows_text(report("slow_movers", {"", "", {}, 9}));
  // Dolo was never sold, so it is slow for any number of days and has no last date. Its 30 units
  // are all three batches, the expired one included.
  EXPECT_EQ(slow9, (std::vector<std::string>{"Dolo 650|A1|30|30000|~", "Sold once|A1|15|15000|" + date_in_days(-10)}));
  EXPECT_EQ(rows_text(report("slow_movers", {"", "", {}, 10})), (std::vector<std::string>{"Dolo 650|A1|30|30000|~"}));
}

TEST_F(StockReportsTest, LedgerOfOneMedicineAndWriteOffs) {
  const auto dolo = tablets("Dolo 650");
  const auto b1 = batch(dolo, "B1", date_in_days(300), 50, 10000, 6000);  // opening, earlier
  // Dates the opening stock before the sale is made, so it falls ahead of the ledger range and
  // shows up only in the opening balance.
  moves_on("2024-05-01");
  BillInput in = bill({line(dolo, 12)}, {cash(12000)});
  // Both names are set on purpose: the ledger must name the patient and not the customer.
  in.party.customer_name = "Ravi";
  in.party.patient_name = "Meena";
  const SaleDetail sale = sell(in, cashier_);
  move(b1, -5, storage::StockMoveKind::WriteOff, "Damaged");
  // The sale and the write-off get the very same time, so the order of their rows below cannot
  // come from the time alone.
  moves_on("2024-05-10");

  auto r = report("stock_ledger", {"2024-05-05", "2024-05-31", dolo, 0});
  // 50 - 12 = 38, then 38 - 5 = 33. The sale refers to its bill, and the write-off, having no
  // document, to its reason.
  EXPECT_EQ(rows_text(r), (std::vector<std::string>{
                              "2024-05-05|Opening balance||~|~|50||head",
                              "2024-05-10|Sale|B1|~|12|38|Bill " + sale.sale.bill_no + " \u00B7 Meena|",
                              "2024-05-10|Write-off|B1|~|5|33|Damaged|",
                              "2024-05-31|Closing balance||~|~|33||total"}));
  // In totals 0, since the 50 tablets of opening stock are a balance and not a receipt; Out is 12
  // + 5 = 17.
  EXPECT_EQ(row_text(r.totals), "~|~|~|0|17|~|~|~");
  // A month with no moves carries the 33 forward from opening to closing.
  EXPECT_EQ(rows_text(report("stock_ledger", {"2024-06-01", "2024-06-30", dolo, 0})),
            (std::vector<std::string>{"2024-06-01|Opening balance||~|~|33||head",
                                      "2024-06-30|Closing balance||~|~|33||total"}));

  auto offs = report("write_offs", range("2024-05-10", "2024-05-10"));
  ASSERT_EQ(offs.rows.size(), 1u);
  // The first 46 characters end right after the cost, so the reason and the user are not compared.
  // Five tablets come to 5 × 1000 = 5000 at MRP and 5 × 600 = 3000 at cost.
  EXPECT_EQ(row_text(offs.rows[0]).substr(0, 46), "2024-05-10|Dolo 650|B1|" + date_in_days(300) + "|5|5000|3000|");
  EXPECT_TRUE(report("write_offs", range("2024-05-11", "2024-05-31")).rows.empty());
}

TEST_F(StockReportsTest, ScheduleRegistersLineByLine) {
  const auto alprax = tablets("Alprax", domain::Schedule::H1, true, 0);
  batch(alprax, "H1B", date_in_days(300), 100, 10000);
  const auto azee = tablets("Azee", domain::Schedule::H, true, 0);
  batch(azee, "HB", date_in_days(300), 100, 10000);
  // One bill with an H1 and an H medicine, to show that the registers split a bill line by line: 2
  // × 1000 + 3 × 1000 = 5000.
  BillInput in = bill({line(alprax, 2), line(azee, 3)}, {cash(5000)});
  in.party.customer_name = "Ravi";
  in.party.customer_address = "Market Road";
  in.party.patient_name = "Meena";
  in.party.patient_address = "Temple Street";
  in.party.prescriber_name = "Dr Rao";
  in.party.prescriber_reg = "KL-9";
  const SaleDetail sale = sell(in, pharmacist_);
  bill_on(sale.sale.id, "2024-05-10");
  // The part both registers share. It has the patient's name and address, not the customer's,
  // though the bill carries both.
  const std::string head = sale.sale.id.text() + "|2024-05-10|" + sale.sale.bill_no + "|Meena|Temple Street|Dr Rao|KL-9|";
  auto h1 = report("h1_register", range("2024-05-01", "2024-05-31"));
  EXPECT_EQ(rows_text(h1), (std::vector<std::string>{head + "Alprax|H1|H1B|2|"}));
  EXPECT_EQ(h1.note, "Pharmacist: Anu (KSPC 1). Keep this register for three years (Drugs Rules, Rule 65). Rows "
                     "marked cancelled stay for the record.");
  // The H1 line of the same bill does not appear here, nor the H line in the H1 register above.
  EXPECT_EQ(rows_text(report("h_register", range("2024-05-01", "2024-05-31"))),
            (std::vector<std::string>{head + "Azee|H|HB|3|"}));
}

TEST_F(StockReportsTest, ScheduleXRegisterFromFivePlusThirtyLessTen) {
  const auto x = tablets("Morphine", domain::Schedule::X, true, 0);
  const auto b = batch(x, "X1", date_in_days(300), 5, 10000);
  // Puts the five opening tablets before the range, so they become the opening balance.
  moves_on("2024-05-01");
  // Has no document, so its row reads just "Purchase" while the sale names its bill, patient and
  // doctor.
  move(b, 30, storage::StockMoveKind::Purchase);
  BillInput in = bill({line(x, 10)}, {cash(10000)});
  in.party.patient_name = "Meena";
  in.party.patient_address = "Temple Street";
  // Stored without a title; the register is expected to write "Dr. Rao".
  in.party.prescriber_name = "Rao";
  in.party.prescriber_reg = "KL-9";
  const SaleDetail sale = sell(in, pharmacist_);
  moves_on("2024-05-10");
  // Never dated, so its stock arrives after May 2024 and it gets no section in that range. By 2030
  // both medicines have one, each with a heading, an opening and a closing row, which makes the
  // six rows checked at the end.
  const auto later = tablets("Later X", domain::Schedule::X, true, 0);
  batch(later, "L1", date_in_days(300), 5, 10000);  // only after the range

  auto r = report("x_register", range("2024-05-05", "2024-05-31"));
  // 5 + 30 = 35, then 35 - 10 = 25. Each medicine has a heading row of its own above its opening
  // balance.
  EXPECT_EQ(rows_text(r), (std::vector<std::string>{
                              "|Morphine (Micro Labs)||~|~|~|head", "2024-05-05|Opening balance||~|~|5|",
                              "2024-05-10|Purchase|X1|30|~|35|",
                              "2024-05-10|Sale \u00B7 Bill " + sale.sale.bill_no + " \u00B7 Meena \u00B7 Dr. Rao|X1|~|10|25|",
                              "2024-05-31|Closing balance||~|~|25|total"}));
  // In and Out add up the moves only, 30 and 10, leaving out the opening five.
  EXPECT_EQ(row_text(r.totals), "~|~|~|30|10|~|~");
  // A period after every move: opening and closing alike, no move rows.
  EXPECT_EQ(rows_text(report("x_register", range("2030-01-01", "2030-01-31"))).size(), 6u);
}

// A move's document as the ledger words it, from what storage found behind the move.
TEST(StockMoveTexts, DocumentsAreWordedByTheirKind) {
  using Doc = storage::MoveDocument;
  const std::string none;
  // An empty party and an absent one are separate cases: a bill with an empty party loses its
  // separator, a purchase keeps it. An absent number or an unknown entity gives no text.
  const struct {
    Doc document;
    std::string text;
  } cases[] = {
      {{"sales", "B-7", "Meena"}, "Bill B-7 \u00B7 Meena"},
      {{"sales", "B-7", ""}, "Bill B-7"},
      {{"sale_returns", "R-2", std::nullopt}, "Return R-2"},
      {{"purchases", "G-4", "Acme"}, "GRN G-4 \u00B7 Acme"},
      {{"purchases", "G-4", ""}, "GRN G-4 \u00B7 "},
      {{"purchase_returns", "D-1", "Acme"}, "Debit note D-1 \u00B7 Acme"},
      {{"stock_counts", "C-3", std::nullopt}, "Count C-3"},
      {{"sales", std::nullopt, std::nullopt}, none},  // the bill is gone
      {{"imports", "I-1", std::nullopt}, none},
      {{std::nullopt, std::nullopt, std::nullopt}, none},
  };
  for (const auto& c : cases) {
    // The entity is printed on failure, because every case fails at this same line.
    EXPECT_EQ(move_document_text(c.document), c.text) << c.document.entity.value_or("-");
  }
}

}  // namespace
}  // namespace rv::app

namespace rv::app {
namespace {

TEST_F(StockReportsTest, LowStockListsWhatIsAtOrBelowItsLevel) {
  auto low = fields("Dolo 650", "Micro Labs", 10);
  // The level is in tablets, not strips.
  low.reorder_units = 20;
  const auto dolo = medicine(low);
  batch(dolo, "OLD", date_in_days(-1), 50, 10000);  // expired: counts as none
  auto fine = fields("Plenty", "", 10);
  fine.reorder_units = 20;
  // 21 tablets is one above the level of 20, the smallest stock that keeps a medicine off the
  // list.
  batch(medicine(fine), "P1", date_in_days(100), 21, 10000);
  const storage::Supplier cipla = supplier("Cipla Agencies");
  buy(cipla.id, {bought(dolo, "NEW", 1, 10000)});  // 10 tablets in
  auto r = report("low_stock");
  // Twice the level is 40: 30 tablets short, three strips.
  EXPECT_EQ(rows_text(r), (std::vector<std::string>{"Dolo 650|Micro Labs|10|20|0|3|Cipla Agencies"}));
  // Nothing is totalled, as packs and units of different medicines do not add up to anything
  // useful.
  EXPECT_EQ(row_text(r.totals), "~|~|~|~|~|~|~");
}

// The report is the reorder screen's list: same medicines, order, stock, packs and supplier.
TEST_F(StockReportsTest, LowStockAgreesWithTheReorderList) {
  const storage::Supplier cipla = supplier("Cipla Agencies");
  // Name, reorder level and wanted stock. The five cover no stock, half the level, exactly the
  // level, an order already placed, and one tablet above the level.
  for (const auto& [name, level, units] : {std::tuple{"Bare", 30, 0}, {"Half", 40, 20}, {"At level", 10, 10},
                                           {"Ordered", 50, 5}, {"Above", 10, 11}}) {
    auto f = fields(name, "Micro Labs", 10);
    f.reorder_units = level;
    const auto id = medicine(f);
    // One strip of ten, which also gives the medicine its last supplier. Stock beyond ten comes
    // from the MORE batch, so "Half" reaches 10 + 10 = 20 and "Above" 10 + 1 = 11. "Bare" is never
    // bought and has no supplier.
    if (units > 0) buy(cipla.id, {bought(id, std::string("B-") + name, 1, 10000)});
    if (units > 10) batch(id, "MORE", date_in_days(200), units - 10, 10000);
    if (std::string_view(name) == "Ordered") {
      auto db = lock_db(app());
      // The open order is written as plain rows, with four packs on its line, without going
      // through the ordering code.
      const auto po = storage::testing::put_row(**db, "purchase_orders",
                                                {{"supplier_id", cipla.id}, {"supplier_name", cipla.name},
                                                 {"status", "open"}, {"order_date", today()}});
      storage::testing::put_row(**db, "purchase_order_lines", {{"po_id", po}, {"medicine_id", id}, {"qty", 4}});
      // Foreign key checks are on from here, after the plain rows are in.
      ASSERT_TRUE((*db)->exec("PRAGMA foreign_keys = ON"));
    }
  }
  std::vector<std::string> listed;
  {
    // The inner block gives the database lock back before the report is run.
    auto db = lock_db(app());
    auto lines = load_reorder_list(**db, today(), std::nullopt);
    ASSERT_TRUE(lines);
    for (const ReorderLine& l : *lines) {
      // Builds each line in the column order and with the bar that `rows_text` uses, so the two
      // lists can be compared as plain text.
      listed.push_back(fmt::format("{}|{}|{}|{}|{}|{}|{}", l.name, l.manufacturer, l.stock_units, l.reorder_units,
                                   l.on_order, l.suggest_packs, l.last_supplier.value_or("")));
    }
  }
  EXPECT_EQ(rows_text(report("low_stock")), listed);
  // Packs bring stock up to twice the level, less what is on order: Bare 60 / 10 = 6; Ordered (100
  // - 10) / 10 - 4 = 5; Half (80 - 20) / 10 = 6; At level (20 - 10) / 10 = 1. The rows run from
  // the emptiest share of the level up: 0, 0.2, 0.5 and 1. Above is not listed.
  EXPECT_EQ(listed, (std::vector<std::string>{"Bare|Micro Labs|0|30|0|6|", "Ordered|Micro Labs|10|50|4|5|Cipla Agencies",
                                              "Half|Micro Labs|20|40|0|6|Cipla Agencies",
                                              "At level|Micro Labs|10|10|0|1|Cipla Agencies"}));
}

}  // namespace
}  // namespace rv::app
