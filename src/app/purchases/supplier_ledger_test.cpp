/*
 * Checks the limits on ledger amounts, the rules the table itself enforces and the spreading of
 * credit over bills. Rows are added through the fixture's helpers, and the dues are then computed
 * from what was stored. The allocation tests build up one supplier's ledger step by step, so each
 * expected figure depends on the rows added before it.
 */
#include "app/purchases/supplier_ledger.hpp"

#include <gtest/gtest.h>

#include "app/purchases/purchase_test_fixture.hpp"
#include "storage/suppliers/supplier_ledger_store.hpp"

namespace rv::app {
namespace {

using testing::PurchaseTest;
using Kind = SupplierLedgerKind;

class SupplierLedgerTest : public PurchaseTest {
 protected:
  // Holds the database lock while allocating. The first dereference opens the result of lock_db,
  // the second the guard inside it.
  SupplierDues dues(const storage::RowId& supplier_id) {
    auto db = lock_db(app());
    auto d = allocate_supplier_dues(**db, supplier_id);
    EXPECT_TRUE(d.has_value());
    return d ? *d : SupplierDues{};
  }
};

TEST_F(SupplierLedgerTest, RefusesZeroAndOversizedAmountsBeforeWriting) {
  storage::Supplier s = supplier("Medplus");
  // Zero and one paisa beyond each limit are refused; the limit itself is accepted further down.
  for (domain::Paise amount : {domain::Paise{0}, domain::kMaxEnteredAmount + 1,
                               -domain::kMaxEnteredAmount - 1}) {
    auto id = try_ledger({.supplier_id = s.id, .kind = Kind::Adjust, .amount = amount});
    ASSERT_FALSE(id.has_value()) << amount;
    EXPECT_EQ(map_storage_error(id.error()).message,
              amount == 0 ? "Amount can't be zero" : "Amount is too large");
  }
  EXPECT_EQ(count("SELECT count(*) FROM supplier_ledger"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM change_log WHERE entity = 'supplier_ledger'"), 0);
  ledger(s.id, Kind::Adjust, domain::kMaxEnteredAmount);
  EXPECT_EQ(load(s.id).balance, domain::kMaxEnteredAmount);
}

TEST_F(SupplierLedgerTest, TheTableKeepsPaymentsSignedAndRowsUnchanged) {
  storage::Supplier s = supplier("Medplus");
  EXPECT_EQ(load(s.id).balance, 0);
  // A payment must lower the debt and name its mode.
  EXPECT_FALSE(try_ledger({.supplier_id = s.id, .kind = Kind::Payment, .amount = 100,
                           .mode = domain::SupplierPayMode::Cash}));
  // The sign is right here, so the missing mode alone makes the insert fail.
  EXPECT_FALSE(try_ledger({.supplier_id = s.id, .kind = Kind::Payment, .amount = -100}));

  const storage::RowId request = storage::new_row_id();
  SupplierLedgerEntry paid{.supplier_id = s.id, .kind = Kind::Payment, .amount = -100,
                           .mode = domain::SupplierPayMode::Upi, .request_id = request};
  ASSERT_TRUE(try_ledger(paid));
  // The same request id a second time is refused by the table, which stops one payment from being
  // stored twice.
  auto again = try_ledger(paid);
  ASSERT_FALSE(again);
  EXPECT_EQ(map_storage_error(again.error()).message, "This code or number is already in use");
  ledger(s.id, Kind::Adjust, 50);  // rows without a request id never collide
  ledger(s.id, Kind::Adjust, 50);

  auto db = lock_db(app());
  // Raw SQL goes round append_supplier_ledger, which shows that the database itself keeps the rows
  // unchanged.
  for (const char* sql : {"UPDATE supplier_ledger SET amount = 1", "DELETE FROM supplier_ledger"}) {
    auto changed = (*db)->exec(sql);
    ASSERT_FALSE(changed) << sql;
    EXPECT_NE(storage::describe_storage_error(changed.error()).find("supplier ledger is append-only"),
              std::string::npos);
  }
  auto hit = storage::find_supplier_payment_by_request(**db, request);
  // The first test is that the query worked, the second that it found a payment. An unknown
  // request id is an empty result, not an error.
  ASSERT_TRUE(hit && *hit);
  EXPECT_EQ((*hit)->supplier_id, s.id);
  EXPECT_FALSE(*storage::find_supplier_payment_by_request(**db, storage::new_row_id()));
}

// The 120000 paid first covers the opening 50000. The remaining 70000 goes to the bill of 1 April,
// leaving 30000 due on it, and the bill of 2 April stays at 80000 although it was entered first.
TEST_F(SupplierLedgerTest, CreditPaysTheOldestDebtFirst) {
  storage::Supplier s = supplier("Medplus", 50000);
  const storage::RowId b = bill(s.id, 80000, "2025-04-02");
  const storage::RowId a = bill(s.id, 100000, "2025-04-01");
  // Its date is the oldest, so it would take credit ahead of the others if cancelled bills were
  // counted.
  const storage::RowId cancelled = bill(s.id, 99900, "2025-03-01", "cancelled");
  ledger(s.id, Kind::Payment, -120000);
  SupplierDues d = dues(s.id);
  ASSERT_EQ(d.bill_dues.size(), 2U);
  EXPECT_EQ(d.bill_dues[0], std::make_pair(a, domain::Paise{30000}));
  EXPECT_EQ(d.bill_dues[1], std::make_pair(b, domain::Paise{80000}));
  EXPECT_EQ(d.unapplied, 0);
  EXPECT_EQ(d.due_of(cancelled), 0);

  ledger(s.id, Kind::Return, -100000);
  ledger(s.id, Kind::Adjust, -80000);  // a negative correction is credit too
  d = dues(s.id);
  EXPECT_EQ(d.due_of(a), 0);
  EXPECT_EQ(d.due_of(b), 0);
  // Credit is now 120000 + 100000 + 80000 = 300000 against 50000 + 180000 of debt, which leaves
  // 70000 over.
  EXPECT_EQ(d.unapplied, 70000);

  ledger(s.id, Kind::Adjust, 100000);  // a positive one is served before every bill
  d = dues(s.id);
  EXPECT_EQ(d.due_of(a), 0);
  // Un-billed debt is now 150000, so 150000 of the credit reaches the bills: 100000 for the first
  // and 50000 of the second's 80000.
  EXPECT_EQ(d.due_of(b), 30000);
  EXPECT_EQ(d.unapplied, 0);
}

// The bill with the lower entry time is inserted last, so the result shows that entry time decides
// before insertion order. Of the 1500 paid, it takes 1000 and the other gets 500.
TEST_F(SupplierLedgerTest, BillsOfOneDayGoInTheOrderTheyWereEntered) {
  storage::Supplier s = supplier("Medplus");
  const storage::RowId later = bill(s.id, 1000, "2025-05-01", "posted", 20);
  const storage::RowId earlier = bill(s.id, 1000, "2025-05-01", "posted", 10);
  ledger(s.id, Kind::Payment, -1500);
  SupplierDues d = dues(s.id);
  EXPECT_EQ(d.due_of(earlier), 0);
  EXPECT_EQ(d.due_of(later), 500);
  EXPECT_TRUE(dues(supplier("Empty").id).bill_dues.empty());
}

}  // namespace
}  // namespace rv::app
