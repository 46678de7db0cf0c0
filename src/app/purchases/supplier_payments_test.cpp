/*
 * Runs supplier payments through record_supplier_payment and reprint_supplier_voucher against the
 * fixture's database, then reads the ledger, the audit log and the counters to see what was
 * written. One test follows a single request id through repeats, a later ledger entry and an
 * overpayment; the other goes through the refusals and shows they leave no trace. The steps inside
 * a test build on each other, because balances and voucher numbers carry over from one call to the
 * next.
 */
#include "app/purchases/supplier_payments.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/purchases/purchase_test_fixture.hpp"

namespace rv::app {
namespace {

using testing::PurchaseTest;

class SupplierPaymentsTest : public PurchaseTest {
 protected:
  // The untidy note goes with every payment, so the first test can expect "for April" back. A
  // fresh request id is the default, which makes each plain call a new payment; pass one
  // explicitly to act out a retry.
  AppResult<SupplierVoucher> pay(const storage::RowId& supplier_id, domain::Paise amount,
                                 domain::SupplierPayMode mode = domain::SupplierPayMode::Cash,
                                 std::string pay_ref = "",
                                 storage::RowId request = storage::new_row_id()) {
    return record_supplier_payment(
        app(), actor_,
        PaySupplierArgs{{request, supplier_id, amount, mode, std::move(pay_ref), "  for  April "}});
  }
  // The number is padded to six digits, so voucher_no(1) ends in "/000001". The year part comes
  // from the fixture's today_, which must match the day the payment is recorded on.
  std::string voucher_no(std::uint32_t n) const {
    return fmt::format("PHPV/{}/{:06}", domain::financial_year_label(today_), n);
  }
};

TEST_F(SupplierPaymentsTest, APaymentIsNumberedOnceWhateverTheRepeatSays) {
  storage::Supplier s = supplier("Medplus", 1000000);
  const storage::RowId request = storage::new_row_id();
  auto first = pay(s.id, 400000, domain::SupplierPayMode::Cheque, " 000123 ", request);
  ASSERT_TRUE(first.has_value()) << first.error().message;
  EXPECT_EQ(first->payment.voucher_no, voucher_no(1));
  EXPECT_EQ(first->payment.amount, 400000);
  EXPECT_EQ(first->payment.pay_ref, "000123");
  EXPECT_EQ(first->payment.note, "for April");
  EXPECT_EQ(first->payment.by_name, "Asha Rao");
  EXPECT_EQ(first->balance_after, 600000);
  EXPECT_EQ(first->supplier.balance, 600000);
  EXPECT_EQ(first->amount_words, "Rupees Four Thousand Only");
  EXPECT_EQ(first->printed_by, "Asha Rao");
  EXPECT_EQ(last_audit("suppliers.pay"),
            fmt::format(R"({{"amount":400000,"mode":"cheque","voucher_no":"{}"}})", voucher_no(1)));

  // An amount of 0 is refused on a new request, so an answer here shows that the used request id
  // is looked up before the amount is checked.
  auto repeat = pay(s.id, 0, domain::SupplierPayMode::Cash, "", request);
  ASSERT_TRUE(repeat.has_value()) << repeat.error().message;
  EXPECT_EQ(repeat->payment.id, first->payment.id);
  EXPECT_EQ(count("SELECT count(*) FROM supplier_ledger WHERE kind = 'payment'"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'suppliers.pay'"), 1);

  // Cleaning comes before the look-up; another supplier's request is not answered as paid.
  auto long_ref = pay(s.id, 1, domain::SupplierPayMode::Cash, std::string(61, '7'), request);
  ASSERT_FALSE(long_ref.has_value());
  EXPECT_EQ(long_ref.error(), validation_error("Reference is too long (max 60)"));
  auto other = pay(supplier("Other").id, 1, domain::SupplierPayMode::Cash, "", request);
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error().kind, ErrorKind::Conflict);

  // A later bill moves the balance, not what was owed right after the payment.
  ledger(s.id, SupplierLedgerKind::Adjust, 200000);
  auto again = reprint_supplier_voucher(app(), actor_, SupplierVoucherArgs{first->payment.id});
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->balance_after, 600000);
  EXPECT_EQ(again->supplier.balance, 800000);

  // The balance stands at 600000 + 200000 = 800000, and paying 900000 takes it to -100000.
  auto second = pay(s.id, 900000);  // more than owed leaves an advance
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->payment.voucher_no, voucher_no(2));
  EXPECT_EQ(second->balance_after, -100000);
}

TEST_F(SupplierPaymentsTest, RefusesInOrderAndWritesNothing) {
  storage::Supplier s = supplier("Medplus");
  struct Case {
    storage::RowId supplier;
    domain::Paise amount;
    domain::SupplierPayMode mode;
    std::string pay_ref;
    AppError error;
  };
  // Each case has one thing wrong, so its message can come from one check only. A cheque number of
  // spaces counts as missing once trimmed.
  const Case cases[] = {
      {s.id, 0, domain::SupplierPayMode::Cash, "", validation_error("Enter the amount paid")},
      {s.id, -1, domain::SupplierPayMode::Cash, "", validation_error("Enter the amount paid")},
      {s.id, domain::kMaxEnteredAmount + 1, domain::SupplierPayMode::Cash, "",
       validation_error("Amount is too large")},
      {s.id, 100, domain::SupplierPayMode::Cheque, "   ", validation_error("Enter the cheque number")},
      {storage::new_row_id(), 100, domain::SupplierPayMode::Upi, "",
       AppError::not_found("supplier not found")},
  };
  for (const Case& c : cases) {
    auto refused = pay(c.supplier, c.amount, c.mode, c.pay_ref);
    ASSERT_FALSE(refused.has_value()) << c.error.message;
    EXPECT_EQ(refused.error(), c.error);
  }
  EXPECT_EQ(count("SELECT count(*) FROM supplier_ledger"), 0);
  // No counter row means a refusal used up no voucher number, so the payment below still gets
  // number 1.
  EXPECT_EQ(count("SELECT count(*) FROM counters"), 0);

  // One paisa is the smallest amount accepted, and a bank transfer passes without a reference.
  auto paisa = pay(s.id, 1, domain::SupplierPayMode::Bank);
  ASSERT_TRUE(paisa.has_value());
  EXPECT_EQ(paisa->payment.voucher_no, voucher_no(1));
  // The id is a real ledger row of this supplier, but an adjustment has no voucher to print.
  auto not_payment = reprint_supplier_voucher(app(), actor_, SupplierVoucherArgs{
      ledger(s.id, SupplierLedgerKind::Adjust, 5)});
  ASSERT_FALSE(not_payment.has_value());
  EXPECT_EQ(not_payment.error(), AppError::not_found("payment not found"));
}

}  // namespace
}  // namespace rv::app
