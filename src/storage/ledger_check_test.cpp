/*
 * Builds a small shop whose books agree, breaks them in one way at a time and expects exactly the
 * problems that follow. SetUp and bill() write each document together with its ledger entries,
 * stock moves and batch balance, so a reported problem comes from the test's own fault. Cases that
 * would be hidden by bill() put their rows by hand and leave one out. The expected lists follow
 * the order of the checks, since they are compared as whole vectors.
 */
#include "storage/ledger_check.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

using Problems = std::vector<ConsistencyProblem>;

}  // namespace

// Kept out of the unnamed namespace because GoogleTest finds it by argument-dependent lookup,
// which searches the namespace of ConsistencyProblem itself.
void PrintTo(const ConsistencyProblem& p, std::ostream* os) { *os << "(" << p.label << ", " << p.count << ")"; }

namespace {

class LedgerCheckTest : public testing::MigratedDbTest {
 protected:
  Problems problems() {
    auto result = check_consistency(db_);
    // error() may be read only when there is no value, hence the condition inside the message.
    EXPECT_TRUE(result) << (result ? "" : describe_storage_error(result.error()));
    return result ? *result : Problems{};
  }

  // A sound shop: one purchase of 100 units into a batch, and bills that sell from it.
  void SetUp() override {
    MigratedDbTest::SetUp();
    // The balance is put in directly as 100 and has to match the purchase's move of 100 below.
    batch_ = put("batches", {{"mrp_paise", 100}, {"sale_paise", 100}, {"qty_units", 100}});
    RowId purchase = put("purchases", {{"total", 5000}, {"supply", "intra"}});
    put("purchase_lines", {{"purchase_id", purchase}, {"pack_size", 1}, {"mrp", 100}, {"qty", 100},
                           {"free", 0}, {"units", 100}});
    put("supplier_ledger", {{"kind", "purchase"}, {"amount", 5000}, {"ref_entity", "purchases"},
                            {"ref_id", purchase}});
    // This one move satisfies two checks: the batch's balance and the stock received for the
    // purchase.
    move("purchase", 100, "purchases", purchase);
  }

  // Writes the move alone and leaves the batch's balance to the caller. `deleted_at` makes a move
  // that is soft-deleted from the start, which the checks do not count.
  void move(const char* kind, std::int64_t units, const char* ref_entity, const RowId& ref,
            std::optional<std::int64_t> deleted_at = std::nullopt) {
    put("stock_moves", {{"batch_id", batch_}, {"kind", kind}, {"qty_units", units},
                        {"ref_entity", ref_entity}, {"ref_id", ref}, {"deleted_at", deleted_at}});
  }

  // A bill of `total` paise for `units` units paid as given; credit goes to the khata.
  RowId bill(const std::string& no, std::int64_t total, std::int64_t units,
             std::vector<std::pair<const char*, std::int64_t>> payments) {
    // The payments must add up to `total` for a sound bill. For 3000 all on credit, paid is 0 and
    // both credit and the khata entry are 3000.
    std::int64_t credit = 0;
    for (const auto& [mode, amount] : payments) {
      // Compared as a string_view because == on two char pointers would compare addresses.
      if (std::string_view(mode) == "credit") credit += amount;
    }
    RowId sale = put("sales", {{"bill_no", no}, {"supply", "intra"}, {"grand_total", total},
                               {"paid", total - credit}, {"credit", credit}, {"round_off", 0}});
    put("sale_lines", {{"sale_id", sale}, {"pack_size", 1}, {"units", units}, {"total", total}});
    for (const auto& [mode, amount] : payments) {
      put("sale_payments", {{"sale_id", sale}, {"mode", mode}, {"amount", amount}});
    }
    if (credit > 0) {
      put("khata", {{"kind", "sale"}, {"amount", credit}, {"ref_entity", "sales"}, {"ref_id", sale}});
    }
    move("sale", -units, "sales", sale);
    // Takes the same units off the balance as the move does: after a bill for 10 the batch holds
    // 90 and its moves add up to 100 - 10.
    EXPECT_TRUE(db_.execute("UPDATE batches SET qty_units = qty_units - ?1 WHERE id = ?2", units,
                            batch_.text()));
    return sale;
  }

  RowId batch_;
};

using EmptyLedgerTest = testing::MigratedDbTest;

TEST_F(EmptyLedgerTest, EmptyDatabaseIsSound) {
  auto result = check_consistency(db_);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, Problems{});
}

TEST_F(LedgerCheckTest, SoundShopHasNoProblems) {
  bill("A/1", 10000, 10, {{"cash", 6000}, {"upi", 4000}});
  bill("A/2", 3000, 3, {{"credit", 3000}});
  EXPECT_EQ(problems(), Problems{});
}

// The live payments come to 6000 against a bill of 10000. No check reads `paid`, so nothing else
// is reported.
TEST_F(LedgerCheckTest, SoftDeletedPaymentBreaksTheBillsPayments) {
  RowId sale = bill("A/1", 10000, 10, {{"cash", 6000}, {"upi", 4000}});
  ASSERT_TRUE(db_.execute("UPDATE sale_payments SET deleted_at = 1 WHERE sale_id = ?1 AND amount = 4000",
                          sale.text()));
  EXPECT_EQ(problems(), (Problems{{"bill payments \u2260 bill total", 1}}));
}

TEST_F(LedgerCheckTest, EachCheckFindsItsFault) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    Problems expected;
  };
  const Case cases[] = {
      {"khata entry missing",
       [&] {
         // Put by hand because bill() would write the khata entry that this case leaves out.
         RowId sale = put("sales", {{"bill_no", "K/1"}, {"supply", "intra"}, {"grand_total", 500},
                                    {"credit", 500}});
         put("sale_lines", {{"sale_id", sale}, {"pack_size", 1}, {"units", 5}, {"total", 500}});
         put("sale_payments", {{"sale_id", sale}, {"mode", "credit"}, {"amount", 500}});
         move("sale", -5, "sales", sale);
         // 100 - 5 keeps the batch equal to its moves, so the missing khata entry is the single
         // fault.
         ASSERT_TRUE(db_.exec("UPDATE batches SET qty_units = 95"));
       },
       {{"khata on a bill \u2260 the bill's credit", 1}}},
      {"two bills whose lines do not add up",
       [&] {
         bill("A/1", 1000, 1, {{"cash", 1000}});
         bill("A/2", 2000, 2, {{"cash", 2000}});
         // The lines become 999 and 1999 against totals of 1000 and 2000: one problem that counts
         // two bills.
         ASSERT_TRUE(db_.exec("UPDATE sale_lines SET total = total - 1"));
       },
       {{"bill total \u2260 its lines + round-off", 2}}},
      {"bill without lines and stock",
       [&] {
         // With a total of 0 the sums over no lines and no payments still agree, which leaves the
         // missing lines as the one problem.
         put("sales", {{"bill_no", "E/1"}, {"supply", "intra"}, {"grand_total", 0}});
       },
       {{"bill without lines", 1}}},
      {"soft-deleted batch off its moves",
       [&] { ASSERT_TRUE(db_.exec("UPDATE batches SET qty_units = 7, deleted_at = 1")); },
       {{"batch stock \u2260 its stock moves", 1}}},
      {"bill's stock move deleted",
       [&] {
         RowId sale = put("sales", {{"bill_no", "S/1"}, {"supply", "intra"}, {"grand_total", 100}, {"paid", 100}});
         put("sale_lines", {{"sale_id", sale}, {"pack_size", 1}, {"units", 1}, {"total", 100}});
         put("sale_payments", {{"sale_id", sale}, {"mode", "cash"}, {"amount", 100}});
         // The move is already deleted, so the batch rightly stays at 100, while the bill's line
         // of 1 unit has no live move to match.
         move("sale", -1, "sales", sale, 1);
       },
       {{"stock taken by a bill \u2260 its lines", 1}}},
      {"purchase off its ledger and stock",
       [&] {
         // Neither a ledger entry nor a stock move is written, so this one purchase fails two
         // checks.
         RowId purchase = put("purchases", {{"total", 700}, {"supply", "intra"}, {"invoice_no", "P2"}});
         put("purchase_lines", {{"purchase_id", purchase}, {"pack_size", 1}, {"mrp", 100},
                                {"qty", 7}, {"free", 0}, {"units", 7}});
       },
       {{"purchase on supplier ledger \u2260 purchase total", 1},
        {"stock received \u2260 purchase lines", 1}}},
  };
  for (const auto& c : cases) {
    // Each case starts from the shop that SetUp built. ROLLBACK TO undoes the fault but leaves the
    // savepoint open, so RELEASE has to close it.
    ASSERT_TRUE(db_.exec("SAVEPOINT fault"));
    c.fault();
    EXPECT_EQ(problems(), c.expected) << c.name;
    ASSERT_TRUE(db_.exec("ROLLBACK TO fault; RELEASE fault"));
  }
}

TEST_F(LedgerCheckTest, FailingQueryIsAnError) {
  // With foreign keys on, SQLite deletes a table's rows before dropping it and can refuse the
  // drop. The khata query is the fifth, so four checks have passed when the error ends the run.
  ASSERT_TRUE(db_.exec("PRAGMA foreign_keys = OFF; DROP TABLE khata"));
  auto result = check_consistency(db_);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, StorageErrorKind::Sqlite);
}

}  // namespace
}  // namespace rv::storage
