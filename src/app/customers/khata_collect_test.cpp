/*
 * Takes khata payments against the fixture's database and checks what they leave behind. The
 * collect helper goes through record_khata_collection, and the tests then look at the receipt, the
 * customer's balance, the audit entry and the khata and counters tables. One test calls
 * write_khata_collection directly, under a lock it takes itself, so that it can choose the
 * financial year and the prefix. Amounts are in paise, so 50000 is ₹500.00.
 */
#include "app/customers/khata_collect.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/customers/customer_test_fixture.hpp"
#include "storage/counters.hpp"

namespace rv::app {
namespace {

using storage::Customer;
using testing::CustomerTest;

class KhataCollectTest : public CustomerTest {
 protected:
  // A call without a request id gets a fresh one, so two such calls are two payments. Passing the
  // same id twice is how a test plays a retry.
  AppResult<KhataReceipt> collect(const storage::RowId& customer_id, domain::Paise amount,
                                  domain::PaymentMode mode = domain::PaymentMode::Cash,
                                  std::string note = "",
                                  storage::RowId request = storage::new_row_id()) {
    return record_khata_collection(
        app(), actor_, CollectKhataArgs{{request, customer_id, amount, mode, std::move(note)}});
  }
  // The expected number of the n-th receipt in the financial year of today_, with the fixture
  // shop's prefix PH and n padded to six digits, so n = 1 ends in /000001.
  std::string receipt_no(std::uint32_t n) const {
    return fmt::format("PHRC/{}/{:06}", domain::financial_year_label(today_), n);
  }
};

TEST_F(KhataCollectTest, RecordsAPaymentWithANumberedReceipt) {
  Customer c = customer("Ravi", "9876543210", 50000);
  // The stray spaces are deliberate: the note must come back trimmed, with the inner run cut to
  // one space.
  auto first = collect(c.id, 20000, domain::PaymentMode::Upi, "  by   GPay ");
  ASSERT_TRUE(first.has_value()) << first.error().message;
  EXPECT_EQ(first->receipt_no, receipt_no(1));
  EXPECT_EQ(first->date, today_text());
  EXPECT_EQ(first->amount, 20000);
  EXPECT_EQ(first->mode, domain::PaymentMode::Upi);
  EXPECT_EQ(first->note, "by GPay");
  // 50000 owed less 20000 paid. The receipt's customer must show the balance after this payment,
  // not before it.
  EXPECT_EQ(first->customer.balance, 30000);
  EXPECT_EQ(first->shop.invoice_prefix, "PH");
  EXPECT_EQ(first->received_by, "Asha Rao");
  EXPECT_EQ(last_audit_detail("khata.collect"),
            fmt::format(R"({{"amount":20000,"mode":"upi","receipt_no":"{}"}})", receipt_no(1)));

  auto rest = collect(c.id, 30000);  // exactly the balance clears it
  ASSERT_TRUE(rest.has_value()) << rest.error().message;
  EXPECT_EQ(rest->receipt_no, receipt_no(2));
  EXPECT_EQ(rest->customer.balance, 0);
}

TEST_F(KhataCollectTest, RefusesInOrderAndWritesNothing) {
  Customer owes = customer("Owes", "", 50000);
  Customer clear = customer("Clear");
  struct Case {
    const char* name;
    storage::RowId customer;
    domain::Paise amount;
    domain::PaymentMode mode;
    std::string note;
    std::string message;
  };
  // The first case breaks two rules, credit and amount 0, and the mode must be the one reported. A
  // note of 121 characters is one over the limit, and 50001 is one paisa over the 50000 owed. An
  // unknown customer gets the nothing-due message here, not a not-found error.
  const std::vector<Case> cases = {
      {"credit before the amount", owes.id, 0, domain::PaymentMode::Credit, "",
       "Choose cash, UPI or card"},
      {"long note", owes.id, 5, domain::PaymentMode::Cash, std::string(121, 'n'),
       "Note is too long (max 120)"},
      {"nothing received", owes.id, 0, domain::PaymentMode::Cash, "", "Enter the amount received"},
      {"negative", owes.id, -5, domain::PaymentMode::Cash, "", "Enter the amount received"},
      {"a paisa too much", owes.id, 50001, domain::PaymentMode::Card, "", "They owe only ₹500.00"},
      {"nothing due", clear.id, 1, domain::PaymentMode::Cash, "",
       "Nothing is due from this customer"},
      {"no such customer", storage::new_row_id(), 1, domain::PaymentMode::Cash, "",
       "Nothing is due from this customer"},
  };
  for (const auto& k : cases) {
    auto done = collect(k.customer, k.amount, k.mode, k.note);
    ASSERT_FALSE(done.has_value()) << k.name;
    EXPECT_EQ(done.error(), AppError::validation(k.message)) << k.name;
  }
  // A refusal may leave no payment row and may not use up a receipt number, so the counters table
  // must be empty too.
  EXPECT_EQ(count("SELECT count(*) FROM khata WHERE kind = 'payment'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM counters"), 0);
}

TEST_F(KhataCollectTest, ARepeatedRequestAnswersTheFirstReceipt) {
  Customer ravi = customer("Ravi", "", 50000);
  Customer meena = customer("Meena", "", 50000);
  const storage::RowId request = storage::new_row_id();
  auto first = collect(ravi.id, 10000, domain::PaymentMode::Cash, "first", request);
  ASSERT_TRUE(first.has_value());
  // The retries carry another amount, mode and note, and the stored payment still comes back.
  // Amount 0 would be refused for a new payment, so its success here shows that the request id is
  // looked up before the amount is checked.
  for (domain::Paise amount : {25000, 0}) {
    auto again = collect(ravi.id, amount, domain::PaymentMode::Card, "second", request);
    ASSERT_TRUE(again.has_value()) << again.error().message;
    EXPECT_EQ(again->receipt_no, first->receipt_no);
    EXPECT_EQ(again->amount, 10000);
    EXPECT_EQ(again->mode, domain::PaymentMode::Cash);
    EXPECT_EQ(again->note, "first");
  }
  // The same request id for another customer would report Meena's money as recorded.
  auto other = collect(meena.id, 10000, domain::PaymentMode::Cash, "", request);
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error(), AppError::conflict("This payment was recorded for another customer"));
  // Of the four calls only the first wrote a row, and Meena still owes her full 50000.
  EXPECT_EQ(count("SELECT count(*) FROM khata WHERE kind = 'payment'"), 1);
  EXPECT_EQ(load(meena.id).balance, 50000);
}

TEST_F(KhataCollectTest, ReceiptNumbersRunPerFinancialYear) {
  Customer c = customer("Ravi", "", 50000);
  auto db = lock_db(app());
  for (const char* fy : {"2425", "2425", "2526"}) {
    CollectInput in{storage::new_row_id(), c.id, 100, domain::PaymentMode::Cash, ""};
    auto id = write_khata_collection(**db, fy, "XY", actor_, in, "2025-03-31", "");
    ASSERT_TRUE(id.has_value());
  }
  auto numbers = (*db)->prepare(
      "SELECT group_concat(receipt_no, ' ') FROM "
      "(SELECT receipt_no FROM khata WHERE kind = 'payment' ORDER BY rowid)");
  ASSERT_TRUE(numbers && *numbers->step());
  // Each year label has its own counter: the second 2425 payment gets 000002 and the first 2526
  // one starts again at 000001. The year comes from the fy argument and not from the date, which
  // is 2025-03-31 for all three.
  EXPECT_EQ(numbers->text(0), "XYRC/2425/000001 XYRC/2425/000002 XYRC/2526/000001");
  auto missing = load_khata_receipt(**db, ShopSettings{}, "x", storage::new_row_id());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), AppError::not_found("payment not found"));
}

}  // namespace
}  // namespace rv::app
