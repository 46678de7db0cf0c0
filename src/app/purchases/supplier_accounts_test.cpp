/*
 * Checks the supplier statement, the correction and the supplier list against the fixture's
 * database. Each test sets up suppliers and ledger rows with the fixture's helpers, calls the app
 * function and compares its answer. The correction test also looks at the stored rows and the
 * audit entry. Amounts are in paise, and the expected totals follow from the rows each test adds.
 */
#include "app/purchases/supplier_accounts.hpp"

#include <gtest/gtest.h>

#include "app/purchases/purchase_test_fixture.hpp"

namespace rv::app {
namespace {

using testing::PurchaseTest;
using Kind = SupplierLedgerKind;

class SupplierAccountsTest : public PurchaseTest {
 protected:
  // Leaving out both dates asks for the whole ledger.
  AppResult<SupplierStatement> statement(const storage::RowId& id, std::string from = "",
                                         std::string to = "") {
    return build_supplier_ledger(app(), actor_, SupplierLedgerArgs{id, from, to});
  }
};

// The four rows are 10000, 50000, -20000 and -500, so the balance runs 10000, 60000, 40000, 39500.
// Debits are 10000 + 50000 = 60000, and credits are 20000 + 500 = 20500, shown as a positive
// number.
TEST_F(SupplierAccountsTest, TheStatementCarriesForwardAndNamesEachDocument) {
  storage::Supplier s = supplier("Medplus");
  ledger(s.id, Kind::Opening, 10000, "2025-04-01");
  const storage::RowId purchase =
      put("purchases", {{"supplier_id", s.id}, {"grn_no", "PHGRN/2526/000001"},
                        {"invoice_no", "INV-9"}, {"supply", "intra"}});
  ASSERT_TRUE(try_ledger({.supplier_id = s.id, .entry_date = "2025-04-03",
                          .kind = Kind::Purchase, .amount = 50000,
                          .reference = SupplierLedgerRef{"purchases", purchase}}));
  const storage::RowId payment = *try_ledger(
      {.supplier_id = s.id, .entry_date = "2025-04-05", .kind = Kind::Payment, .amount = -20000,
       .mode = domain::SupplierPayMode::Cheque, .pay_ref = "000123",
       .voucher_no = "PHPV/2526/000001"});
  ledger(s.id, Kind::Adjust, -500, "2025-04-07");

  auto all = statement(s.id);
  ASSERT_TRUE(all.has_value()) << all.error().message;
  EXPECT_EQ(all->opening, 0);
  ASSERT_EQ(all->rows.size(), 4U);
  // The reference is put together from the purchase the row points to, which is why a purchase
  // with both numbers was stored first.
  EXPECT_EQ(all->rows[1].reference, "PHGRN/2526/000001 · INV-9");
  EXPECT_EQ(all->rows[1].purchase_id, purchase);
  EXPECT_EQ(all->rows[1].mode, std::nullopt);
  EXPECT_EQ(all->rows[2].reference, "PHPV/2526/000001");
  EXPECT_EQ(all->rows[2].payment_id, payment);
  EXPECT_EQ(all->rows[2].mode, domain::SupplierPayMode::Cheque);
  EXPECT_EQ(all->rows[2].by_name, "Asha Rao");
  // A correction has no document behind it, so its reference is empty rather than an error.
  EXPECT_EQ(all->rows[3].reference, "");
  EXPECT_EQ(all->rows[3].balance, 39500);
  // Without dates the statement covers every row, so its closing figure must agree with the
  // balance on the supplier record.
  EXPECT_EQ(all->closing, all->supplier.balance);
  EXPECT_EQ(all->debits, 60000);
  EXPECT_EQ(all->credits, 20500);

  // Both ends are inclusive; what lies before `from` is brought forward.
  auto window = statement(s.id, " 2025-04-03 ", "2025-04-05");
  ASSERT_TRUE(window.has_value());
  // The dates come back untrimmed, although the trimmed form selected the rows.
  EXPECT_EQ(window->from, " 2025-04-03 ");
  EXPECT_EQ(window->opening, 10000);
  EXPECT_EQ(window->rows.size(), 2U);
  // The row of 1 April is brought forward as 10000 and the two rows in the window make it 10000 +
  // 50000 - 20000 = 40000. The -500 of 7 April falls outside.
  EXPECT_EQ(window->closing, 40000);

  auto after = statement(s.id, "2026-01-01");
  ASSERT_TRUE(after.has_value());
  EXPECT_TRUE(after->rows.empty());
  // A period with no rows still carries the balance: all four rows lie before it, so both figures
  // are 39500.
  EXPECT_EQ(after->opening, after->closing);

  // Each end is tried alone with the other left open, once with an impossible day and once with an
  // impossible month.
  for (auto [from, to] : {std::pair{"2025-02-30", ""}, std::pair{"", "2025-13-01"}}) {
    auto bad = statement(s.id, from, to);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), validation_error("Date is not a valid date"));
  }
  auto missing = statement(storage::new_row_id());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), AppError::not_found("supplier not found"));
}

// An opening due of 100000 less 20000 leaves 80000. The reason loses its outer spaces and its
// double space, and the ledger note and the audit entry must both hold that cleaned form.
TEST_F(SupplierAccountsTest, ACorrectionIsOneAdjustRowWithItsReason) {
  storage::Supplier s = supplier("Medplus", 100000);
  auto corrected =
      post_supplier_correction(app(), actor_, AdjustSupplierArgs{s.id, -20000, "  rate  diff "});
  ASSERT_TRUE(corrected.has_value()) << corrected.error().message;
  EXPECT_EQ(corrected->balance, 80000);
  EXPECT_EQ(count("SELECT count(*) FROM supplier_ledger WHERE kind = 'adjust' AND "
                  "amount = -20000 AND note = 'rate diff'"),
            1);
  EXPECT_EQ(last_audit("suppliers.adjust"), R"({"amount":-20000,"reason":"rate diff"})");

  struct Case {
    AdjustSupplierArgs in;
    AppError error;
  };
  // Each case breaks one rule and keeps the others. The reason is one character over 200, the
  // amount one paisa beyond the lower limit, and the unknown supplier comes with valid input so
  // that the call gets as far as the lookup.
  const Case cases[] = {
      {{s.id, 100, std::string(201, 'r')}, validation_error("Reason is too long (max 200)")},
      {{s.id, 100, "   "}, validation_error("Give a reason for the correction")},
      {{s.id, 0, "x"}, validation_error("Enter the amount")},
      {{s.id, -domain::kMaxEnteredAmount - 1, "x"}, validation_error("Amount is too large")},
      {{storage::new_row_id(), 100, "x"}, AppError::not_found("supplier not found")},
  };
  for (const Case& c : cases) {
    auto refused = post_supplier_correction(app(), actor_, c.in);
    ASSERT_FALSE(refused.has_value()) << c.error.message;
    EXPECT_EQ(refused.error(), c.error);
  }
  // The two rows are the opening due and the one accepted correction, so no refusal left a row
  // behind.
  EXPECT_EQ(count("SELECT count(*) FROM supplier_ledger"), 2);
}

// Two suppliers owe 90000 and 10000, and the third has no opening due. That gives a total due of
// 100000 over two suppliers in each query that checks it.
TEST_F(SupplierAccountsTest, TheListFiltersSearchesAndTotalsEveryDue) {
  storage::Supplier big = supplier("Zen Pharma", 90000);
  storage::Supplier small = supplier("alpha 50%", 10000);
  storage::Supplier none = supplier("Beta_Drugs", std::nullopt, "27ABCDE1234F1Z5");
  // The false switches this supplier off while it still has a due, so the totals below can show
  // that its 10000 goes on counting.
  auto off = save_supplier_checked(app(), actor_,
                                   SaveSupplierArgs{storage::SupplierKey{small.id, small.version},
                                                    {.name = "alpha 50%"}, false, std::nullopt});
  ASSERT_TRUE(off.has_value());
  auto page = [&](storage::SupplierQuery q) {
    auto p = list_suppliers(app(), actor_, ListSuppliersArgs{std::move(q)});
    EXPECT_TRUE(p.has_value()) << (p ? "" : p.error().message);
    return p ? *p : storage::SupplierPage{};
  };
  storage::SupplierPage all = page({.include_inactive = true, .limit = 1000});
  ASSERT_EQ(all.rows.size(), 3U);
  EXPECT_EQ(all.rows[2].id, small.id);  // switched-off suppliers last
  EXPECT_EQ(all.total_due, 100000);
  EXPECT_EQ(all.with_dues, 2);

  storage::SupplierPage active = page({.limit = 0});
  EXPECT_EQ(active.rows.size(), 1U);  // a limit below 1 gives one row
  // The total counts the matching suppliers, not the rows returned: two are active though the page
  // holds one.
  EXPECT_EQ(active.total, 2);
  EXPECT_EQ(active.total_due, 100000);  // whatever the filters

  EXPECT_EQ(page({.q = "50%", .include_inactive = true, .limit = 10}).total, 1);
  // The underscore has to be taken literally. As a wildcard it would match the "alp" of "alpha
  // 50%" and the count would not be 0.
  EXPECT_EQ(page({.q = "a_p", .include_inactive = true, .limit = 10}).total, 0);
  // The search also covers the code given to this supplier above, and ignores case.
  EXPECT_EQ(page({.q = "27abc", .limit = 10}).rows.at(0).id, none.id);
  storage::SupplierPage dues = page({.dues_only = true, .include_inactive = true, .limit = 10});
  // The supplier without a due drops out, while the switched-off one stays because inactive
  // suppliers were asked for.
  ASSERT_EQ(dues.rows.size(), 2U);
  EXPECT_EQ(dues.rows[0].id, big.id);

  auto long_q = list_suppliers(app(), actor_, ListSuppliersArgs{{.q = std::string(101, ' ')}});
  ASSERT_FALSE(long_q.has_value());
  EXPECT_EQ(long_q.error(), validation_error("Search text is too long"));
}

}  // namespace
}  // namespace rv::app
