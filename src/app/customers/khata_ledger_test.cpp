/*
 * Checks the khata ledger at two levels: rows appended directly with append_khata_entry in a
 * transaction the test opens, and whole corrections made with post_khata_correction. The results
 * are read back from the khata table, the customer's balance and the audit entry.
 */
#include "app/customers/khata_ledger.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/customers/customer_test_fixture.hpp"

namespace rv::app {
namespace {

using storage::Customer;
using testing::CustomerTest;

class KhataLedgerTest : public CustomerTest {};

TEST_F(KhataLedgerTest, TheWriterRefusesZeroAndTheTableRefusesEdits) {
  Customer c = customer("Ravi", "", 1000);
  auto db = lock_db(app());
  auto tx = storage::Transaction::begin(**db);
  auto zero =
      append_khata_entry(**db, actor_, khata_entry(c.id, today_text(), KhataKind::Adjust, 0));
  ASSERT_FALSE(zero.has_value());
  EXPECT_EQ(map_storage_error(zero.error()), AppError::validation("Amount can't be zero"));
  auto nobody = append_khata_entry(
      **db, actor_, khata_entry(storage::new_row_id(), today_text(), KhataKind::Adjust, 5));
  EXPECT_FALSE(nobody.has_value());  // the customer must exist
  tx->rollback();
  // These statements bypass the C++ writer, so the refusal has to come from the database itself.
  for (const char* change : {"UPDATE khata SET amount = 1", "DELETE FROM khata"}) {
    auto refused = (*db)->execute(change);
    ASSERT_FALSE(refused.has_value()) << change;
    EXPECT_NE(refused.error().text.find("khata is append-only"), std::string::npos);
  }
}

TEST_F(KhataLedgerTest, BillingRowsCarryTheirDocumentAndSign) {
  Customer c = customer("Ravi");
  const storage::RowId bill_id = bill(c.id, "posted", 5, "PH/2425/000001");
  {
    auto db = lock_db(app());
    auto tx = storage::Transaction::begin(**db);
    ASSERT_TRUE(
        append_khata_entry(**db, actor_, khata_sale_entry(c.id, "2024-05-01", 700, bill_id)));
    ASSERT_TRUE(
        append_khata_entry(**db, actor_, khata_cancel_entry(c.id, "2024-05-01", 700, bill_id)));
    ASSERT_TRUE(tx->commit());
  }
  // The query ties each sign to its kind, so a sale of -700 or a cancel of 700 would not be
  // counted. The pair nets to 0 for a customer who started with nothing due.
  EXPECT_EQ(count("SELECT count(*) FROM khata WHERE ref_entity = 'sales' AND ref_id = ?1 "
                  "AND ((kind = 'sale' AND amount = 700) OR (kind = 'cancel' AND amount = -700))",
                  bill_id.text()),
            2);
  EXPECT_EQ(load(c.id).balance, 0);
  // Only the built entry is looked at and nothing is stored, so a bill's id will do where a
  // return's id belongs.
  KhataEntry back = khata_return_entry(c.id, "2024-05-02", 150, bill_id);
  EXPECT_EQ(back.amount, -150);
  EXPECT_EQ(back.ref->entity, "sale_returns");
}

TEST_F(KhataLedgerTest, CorrectionChecksReasonThenAmount) {
  Customer c = customer("Ravi", "", 1000);
  struct Case {
    const char* name;
    AdjustKhataArgs in;
    AppError error;
  };
  // The first case has both a blank reason and amount 0, and the reason must be the one reported.
  // The cap of ₹10,00,00,000 is 10'000'000'000 paise, so -10'000'000'001 is one paisa beyond it on
  // the negative side.
  const std::vector<Case> cases = {
      {"blank reason before zero amount",
       {c.id, 0, "   "},
       AppError::validation("Give a reason for the correction")},
      {"long reason",
       {c.id, 5, std::string(201, 'r')},
       AppError::validation("Reason is too long (max 200)")},
      {"zero amount", {c.id, 0, "typo"}, AppError::validation("Enter the amount")},
      {"over the cap",
       {c.id, -10'000'000'001, "typo"},
       AppError::validation("A correction can't be more than ₹10,00,00,000")},
      {"unknown customer",
       {storage::new_row_id(), 5, "typo"},
       AppError::not_found("customer not found")},
  };
  for (const auto& k : cases) {
    auto done = post_khata_correction(app(), actor_, k.in);
    ASSERT_FALSE(done.has_value()) << k.name;
    EXPECT_EQ(done.error(), k.error) << k.name;
  }
  // None of the refusals may leave an audit entry, including the unknown customer, which is found
  // out only after the input checks have passed.
  EXPECT_EQ(audit_count("khata.adjust"), 0);

  auto cleared = post_khata_correction(app(), actor_, {c.id, -1000, "  paid   at home "});
  ASSERT_TRUE(cleared.has_value()) << cleared.error().message;
  EXPECT_EQ(cleared->balance, 0);
  EXPECT_EQ(last_audit_detail("khata.adjust"), R"({"amount":-1000,"reason":"paid at home"})");
  // A correction may take the balance below zero: 0 less 50 leaves -50, an advance from the
  // customer.
  auto below = post_khata_correction(app(), actor_, {c.id, -50, "advance"});
  ASSERT_TRUE(below.has_value());
  EXPECT_EQ(below->balance, -50);
  EXPECT_EQ(count("SELECT count(*) FROM khata WHERE kind = 'adjust' AND note = 'paid at home' "
                  "AND mode = '' AND ref_id IS NULL AND request_id IS NULL"),
            1);
}

}  // namespace
}  // namespace rv::app
