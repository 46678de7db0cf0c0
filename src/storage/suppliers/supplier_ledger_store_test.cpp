/*
 * Checks the supplier ledger reads against a migrated test database: single payments, running
 * balances, credit sums, bill claims and period statements. The fixture's helpers write rows
 * straight into the tables under one supplier id, so a test sets dates, signs and created_at
 * itself. Positive amounts raise what is owed and negative ones lower it, and created_at settles
 * the order within a day.
 */
#include "storage/suppliers/supplier_ledger_store.hpp"

#include <gtest/gtest.h>

#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

class SupplierLedgerStoreTest : public testing::MigratedDbTest {
 protected:
  // Inserting into a std::map keeps keys already present, so a value passed in more wins over the
  // default here. Payments get the mode upi, other kinds an empty one.
  RowId entry(std::string date, std::string kind, std::int64_t amount, std::int64_t at,
              std::map<std::string, SqlValue> more = {}) {
    more.insert({{"supplier_id", supplier_}, {"entry_date", date}, {"kind", kind}, {"amount", amount},
                 {"created_at", at}, {"mode", kind == "payment" ? "upi" : ""}});
    return put("supplier_ledger", more);
  }
  // The numbers come from the total, so 900 gives I900 and GRN900; bills in one test need
  // different totals to stay apart.
  RowId bill(std::string invoice_date, std::int64_t total, std::string status, std::int64_t at) {
    return put("purchases", {{"supplier_id", supplier_}, {"supply", "intra"}, {"invoice_no", fmt::format("I{}", total)},
                             {"grn_no", fmt::format("GRN{}", total)}, {"invoice_date", invoice_date},
                             {"total", total}, {"status", status}, {"created_at", at}});
  }

  RowId supplier_ = new_row_id();
};

TEST_F(SupplierLedgerStoreTest, APaymentReadsAsItsVoucherWithTheBalanceRightAfterIt) {
  const RowId request = new_row_id();
  entry("2026-12-01", "opening", 5000, 1);
  const RowId paid = entry("2026-12-02", "payment", -2000, 2,
                           {{"request_id", request}, {"voucher_no", "PV/1"}, {"pay_ref", "UTR9"}});
  const RowId later = entry("2026-12-03", "payment", -100, 3);  // no voucher number
  entry("2026-12-02", "adjust", 700, 9);                         // same day, written after

  auto payment = load_supplier_payment(db_, paid);
  ASSERT_TRUE(payment && *payment) << (payment ? "" : describe_storage_error(payment.error()));
  EXPECT_EQ((*payment)->voucher_no, "PV/1");
  // Stored as -2000 in the ledger, read back as the positive sum paid.
  EXPECT_EQ((*payment)->amount, 2000);
  EXPECT_EQ((*payment)->mode, domain::SupplierPayMode::Upi);
  EXPECT_EQ((*payment)->pay_ref, "UTR9");
  EXPECT_EQ((*load_supplier_payment(db_, later))->voucher_no, "");
  // 5000 - 2000 = 3000: the 700 adjustment has the same date but a later created_at, so it comes
  // after this payment. By the next payment it counts: 3000 + 700 - 100 = 3600.
  EXPECT_EQ(*balance_after_payment(db_, paid), 3000);
  EXPECT_EQ(*balance_after_payment(db_, later), 3600);

  auto hit = find_supplier_payment_by_request(db_, request);
  ASSERT_TRUE(hit && *hit);
  EXPECT_EQ((*hit)->id, paid);
  EXPECT_EQ((*hit)->supplier_id, supplier_);
  EXPECT_EQ(*find_supplier_payment_by_request(db_, new_row_id()), std::nullopt);
  // An opening row is no payment.
  const RowId opening = entry("2026-12-04", "opening", 1, 4);
  EXPECT_EQ(*load_supplier_payment(db_, opening), std::nullopt);
}

TEST_F(SupplierLedgerStoreTest, TheDuesComeFromTheCreditSumsAndThePostedBillsInClaimOrder) {
  entry("2026-12-01", "opening", 5000, 1);
  entry("2026-12-01", "adjust", -300, 2);
  entry("2026-12-01", "adjust", 200, 3);
  entry("2026-12-02", "payment", -1000, 4);
  entry("2026-12-02", "return", -50, 5);
  entry("2026-12-02", "purchase", 9000, 6);  // the bill's own row: neither sum
  // Claim order is invoice date, then created_at: the 700 bill leads by date, then the 900 one (1)
  // comes before the 800 one (2). The cancelled bill has the earliest date and would lead if
  // status were ignored.
  const RowId later = bill("2026-11-20", 800, "posted", 2);
  const RowId first = bill("2026-11-20", 900, "posted", 1);
  const RowId oldest = bill("2026-11-01", 700, "posted", 3);
  bill("2026-10-01", 600, "cancelled", 1);

  auto sums = load_supplier_ledger_sums(db_, supplier_);
  ASSERT_TRUE(sums);
  // The positive opening and adjust rows: 5000 + 200. The credit is the negative rows with the
  // sign turned: 300 + 1000 + 50.
  EXPECT_EQ(sums->unbilled, 5200);
  EXPECT_EQ(sums->credit, 1350);
  auto none = load_supplier_ledger_sums(db_, new_row_id());
  ASSERT_TRUE(none);
  EXPECT_EQ(none->credit, 0);

  auto claims = load_bill_claims(db_, supplier_);
  ASSERT_TRUE(claims);
  ASSERT_EQ(claims->size(), 3U);
  EXPECT_EQ((*claims)[0].purchase_id, oldest);
  EXPECT_EQ((*claims)[1].purchase_id, first);
  EXPECT_EQ((*claims)[2].purchase_id, later);
  EXPECT_EQ((*claims)[2].total, 800);
}

TEST_F(SupplierLedgerStoreTest, AStatementReadsThePeriodInOrderWithEachRowsDocument) {
  const RowId purchase = bill("2026-12-01", 900, "posted", 1);
  const RowId note = put("purchase_returns", {{"supplier_id", supplier_}, {"dn_no", "DN/7"}, {"supply", "intra"}});
  entry("2026-11-30", "opening", 400, 1);
  entry("2026-12-05", "return", -60, 5, {{"ref_entity", "purchase_returns"}, {"ref_id", note}});
  entry("2026-12-01", "purchase", 900, 9, {{"ref_entity", "purchases"}, {"ref_id", purchase}});
  const RowId paid = entry("2026-12-05", "payment", -100, 4, {{"voucher_no", "PV/2"}});
  entry("2026-12-09", "adjust", 5, 9);

  // The given day is left out, so the 900 purchase of 1 December does not count yet.
  EXPECT_EQ(*supplier_balance_before(db_, supplier_, "2026-12-01"), 400);
  auto rows = load_supplier_ledger_rows(db_, supplier_, "2026-12-01", "2026-12-05");
  ASSERT_TRUE(rows) << describe_storage_error(rows.error());
  // Both end dates are included. The payment (created_at 4) precedes the return (5) of the same
  // day, and the purchase comes first by date despite its 9.
  ASSERT_EQ(rows->size(), 3U);
  EXPECT_EQ((*rows)[0].kind, SupplierLedgerKind::Purchase);
  EXPECT_EQ((*rows)[0].reference, "GRN900 · I900");
  EXPECT_EQ((*rows)[0].purchase_id, purchase);
  EXPECT_EQ((*rows)[0].mode, std::nullopt);
  EXPECT_EQ((*rows)[1].reference, "PV/2");
  EXPECT_EQ((*rows)[1].payment_id, paid);
  EXPECT_EQ((*rows)[1].mode, domain::SupplierPayMode::Upi);
  EXPECT_EQ((*rows)[2].reference, "DN/7");
  EXPECT_EQ((*rows)[2].return_id, note);
  EXPECT_EQ((*rows)[2].payment_id, std::nullopt);
  // Empty dates leave the period open at both ends, so all five entries come back.
  auto open_ended = load_supplier_ledger_rows(db_, supplier_, "", "");
  ASSERT_TRUE(open_ended);
  EXPECT_EQ(open_ended->size(), 5U);
}

}  // namespace
}  // namespace rv::storage
