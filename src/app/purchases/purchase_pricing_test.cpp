/*
 * Checks price_purchase against a test database: the cost and margin arithmetic, the refusals and
 * their order, the limits on date and total, and the warnings that let a bill through. Each test
 * builds lines with line, wraps them with bill_of and runs them through price, which takes the
 * lock itself. Refused bills are compared by message through refusal, which gives "<ok>" for an
 * accepted one.
 */
#include "app/purchases/purchase_pricing.hpp"

#include <gtest/gtest.h>

#include "app/purchases/purchase_test_fixture.hpp"

namespace rv::app {
namespace {

using testing::PurchaseTest;
// Gives each test one supplier with a GSTIN and one medicine, ten units to a pack at 12 % GST; the
// expected figures below rest on these values.
class PurchasePricingTest : public PurchaseTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, as the supplier and medicine are stored through its helpers.
    PurchaseTest::SetUp();
    seller = supplier("Medplus", std::nullopt, "32ABCDE1234F1Z5");
    storage::MedicineFields f = fields("Dolo 650", "Micro", 10);
    f.gst_rate_bp = 1200;
    f.pack_label = "15 tabs";
    dolo = medicine(f);
  }
  PurchaseInput bill_of(std::vector<PurchaseLineInput> lines, std::string invoice_date = "") {
    return bill_input(seller.id, std::move(lines), std::move(invoice_date));
  }
  // The defaults make a line of ten packs at 100.00, so 1,000.00 before tax.
  static PurchaseLineInput line(const storage::RowId& medicine_id, std::string batch_no,
                                std::int64_t qty = 10, domain::Paise rate = 10000) {
    return bill_line(medicine_id, std::move(batch_no), qty, rate);
  }
  // Calls price_purchase directly, so the duplicate-invoice warning of quote_purchase does not
  // appear here. The lock is held until the call returns, so a test must not hold it when calling
  // this.
  AppResult<PurchaseQuote> price(const PurchaseInput& in, GstMode mode = GstMode::Regular) {
    ShopSettings shop;
    shop.gst_mode = mode;
    auto db = lock_db(app());
    return price_purchase(**db, shop, today_, in);
  }

  storage::Supplier seller;
  storage::RowId dolo;
};

// Ten paid and two free packs make 12 packs and 120 units. On regular GST the 100000 paise before
// tax spread to 8333 a pack, and the margin is (13393 - 8333) / 13393, or 3778 basis points.
TEST_F(PurchasePricingTest, CostSpreadsOverFreePacksAndTakesGstOnlyWhenItCantBeClaimed) {
  PurchaseLineInput l = line(dolo, " ab-12 ");
  l.free = 2;
  auto regular = price(bill_of({l}));
  ASSERT_TRUE(regular.has_value()) << regular.error().message;
  const PurchaseQuoteLine& priced = regular->lines.at(0);
  EXPECT_EQ(regular->invoice_no, "INV-1");
  EXPECT_EQ(priced.batch_no, "AB-12");
  EXPECT_EQ(priced.expiry, "2030-12-31");
  EXPECT_EQ(priced.view.calc, (domain::LineCalc{100000, 0, 100000, 6000, 6000, 0, 112000}));
  EXPECT_EQ(priced.view.units, 120);
  EXPECT_EQ(priced.view.cost, 8333);
  // 150.00 less 12 % GST is 133.93; the pack costs 83.33.
  EXPECT_EQ(priced.view.margin_bp, 3778);
  EXPECT_EQ(priced.view.pack_label, "15 tabs");
  EXPECT_FALSE(priced.view.adds_to_batch);
  EXPECT_EQ(regular->supply, domain::Supply::Intra);
  EXPECT_EQ(regular->totals.grand_total, 112000);

  // The same line when GST can't be claimed back: the full 112000 spreads over 12 packs, giving
  // 9333.
  auto composition = price(bill_of({l}), GstMode::Composition);
  ASSERT_TRUE(composition.has_value());
  EXPECT_EQ(composition->lines.at(0).view.cost, 9333);
}

TEST_F(PurchasePricingTest, TheInvoiceDateMustBeWithinFourHundredDays) {
  EXPECT_EQ(refusal(price(bill_of({line(dolo, "A")}), GstMode::Regular)), "<ok>");
  // Goes through day numbers so that month lengths and leap years don't shift the limit.
  const std::string back400 = domain::format_date(*domain::civil_from_days(domain::days_from_civil(today_) - 400));
  const std::string back401 = domain::format_date(*domain::civil_from_days(domain::days_from_civil(today_) - 401));
  EXPECT_EQ(refusal(price(bill_of({line(dolo, "A")}, back400))), "<ok>");
  EXPECT_EQ(refusal(price(bill_of({line(dolo, "A")}, back401))),
            "Invoice date is more than a year back — check the date");
  EXPECT_EQ(refusal(price(bill_of({line(dolo, "A")}, date_in_days(1)))), "Invoice date is in the future");
  // Well formed but no such day, so it fails as a date before its age is looked at.
  EXPECT_EQ(refusal(price(bill_of({line(dolo, "A")}, "2025-02-30"))), "Invoice date is not a valid date");
}

TEST_F(PurchasePricingTest, RefusesTheFirstProblemWithItsMedicineOrItsPlace) {
  storage::MedicineFields off_fields = fields("Old Syrup");
  const storage::RowId off = medicine(off_fields);
  {
    // The inner scope lets go of the lock before price takes it again.
    auto db = lock_db(app());
    ASSERT_TRUE((*db)->execute("UPDATE medicines SET active = 0 WHERE id = ?1", off.text()));
  }
  PurchaseLineInput no_packs = line(dolo, "C", 0);
  PurchaseLineInput bad_gst = line(dolo, "D");
  bad_gst.gst_bp = 1250;
  PurchaseLineInput over_mrp = line(dolo, "E");
  // Above the line's MRP of 150.00.
  over_mrp.sale = 16000;
  PurchaseLineInput expired = line(dolo, "F");
  expired.expiry = date_in_days(-1);
  PurchaseLineInput bad_expiry = line(dolo, "G");
  bad_expiry.expiry = "13/27";
  struct Case {
    std::vector<PurchaseLineInput> lines;
    std::string message;
  };
  // Several rows also fix the order of the checks. The 301 equal lines would clash as repeats, but
  // the count is refused first; the second AB-1 has no packs, yet the repeat is reported before
  // the quantity. The last row shows that places count from one.
  const Case cases[] = {
      {{}, "Add at least one item"},
      {std::vector<PurchaseLineInput>(301, line(dolo, "A")), "A bill can have at most 300 items"},
      {{line(off, "A")}, "Old Syrup: switched off — switch it on first"},
      {{line(dolo, "   ")}, "Dolo 650: enter the batch number"},
      {{line(dolo, std::string(41, 'B'))}, "Batch number is too long (max 40)"},
      {{bad_expiry}, "Dolo 650: Expiry “13/27” — use MM/YY, e.g. 08/27"},
      {{expired}, "Dolo 650: batch F has already expired"},
      {{bad_gst}, "Dolo 650: invalid input: GST 12.5% is not a valid rate"},
      {{over_mrp}, "Dolo 650: invalid input: Selling price must be above zero and not more than MRP"},
      {{line(dolo, "ab-1"), line(dolo, "AB-1", 0)}, "Dolo 650: batch AB-1 is entered twice"},
      {{line(dolo, "A"), line(dolo, "B"), no_packs}, "Item 3: invalid input: Enter how many packs came"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(price(bill_of(c.lines))), c.message);

  // The same batch number at another MRP is a different batch, so both lines stand.
  PurchaseLineInput other_mrp = line(dolo, "AB-1");
  other_mrp.mrp = 16000;
  EXPECT_EQ(refusal(price(bill_of({line(dolo, "ab-1"), other_mrp}))), "<ok>");

  PurchaseInput empty_invoice = bill_of({line(dolo, "A")});
  empty_invoice.invoice_no = "  ";
  EXPECT_EQ(refusal(price(empty_invoice)), "Enter the supplier's invoice number");
  // Comes last because the supplier stays switched off, and each later bill from it would be
  // refused.
  auto off_supplier = save_supplier_checked(
      app(), actor_, SaveSupplierArgs{storage::SupplierKey{seller.id, seller.version},
                                      {.name = "Medplus", .gstin = seller.gstin}, false, std::nullopt});
  ASSERT_TRUE(off_supplier.has_value());
  EXPECT_EQ(refusal(price(bill_of({line(dolo, "A")}))),
            "This supplier is switched off — switch them on first");
}

// Ten rupees is still accepted and becomes the round-off; one paisa more is refused.
TEST_F(PurchasePricingTest, TheTypedTotalMayDifferByTenRupees) {
  PurchaseInput in = bill_of({line(dolo, "A", 1, 10000)});  // exact 112.00
  in.invoice_total = 11200 + 1000;
  auto close = price(in);
  ASSERT_TRUE(close.has_value()) << close.error().message;
  EXPECT_EQ(close->totals.grand_total, 12200);
  EXPECT_EQ(close->totals.round_off, 1000);
  in.invoice_total = 11200 + 1001;
  EXPECT_EQ(refusal(price(in)),
            "invalid input: The bill total is ₹10.01 away from the items added up (₹112.00) — "
            "check rates and quantities");

  // Tax is 6613 paise twice on 110224, so the exact sum is 123450. With no typed total it rounds
  // to the whole rupee, 123500, and the round-off is 50.
  PurchaseLineInput odd = line(dolo, "B", 1, 110224);  // 1,234.50 with GST at 12 % rounds up
  odd.mrp = 200000;
  auto rounded = price(bill_of({odd}));
  ASSERT_TRUE(rounded.has_value());
  EXPECT_EQ(rounded->exact, 123450);
  EXPECT_EQ(rounded->totals.grand_total, 123500);
  EXPECT_EQ(rounded->totals.round_off, 50);
}

TEST_F(PurchasePricingTest, WarnsWithoutBlocking) {
  // Stock at an MRP of 140.00, which sets off the MRP warning for lines typed at 150.00 and is the
  // batch that the clash below runs into.
  const storage::RowId stocked = batch(dolo, "OLD-1", "2030-12-15", 10, 14000);
  (void)stocked;
  PurchaseLineInput near = line(dolo, "N");
  // Expiring today is the last day accepted, so the warning counts 0 days.
  near.expiry = today_text();
  auto warned = price(bill_of({near}));
  ASSERT_TRUE(warned.has_value()) << warned.error().message;
  EXPECT_EQ(warned->lines[0].view.warnings,
            (std::vector<std::string>{"Expires in 0 days", "MRP was ₹140.00"}));

  // Costs 20000 against 13393 once GST is out of the selling price, so the margin is about -4933
  // basis points.
  PurchaseLineInput dear = line(dolo, "X", 1, 20000);
  dear.expiry = "12/30";
  auto loss = price(bill_of({dear}));
  ASSERT_TRUE(loss.has_value());
  // Looks at the last warning because the MRP one comes before it.
  EXPECT_EQ(loss->lines[0].view.warnings.back(), "Costs more than it sells for");
  EXPECT_LT(loss->lines[0].view.margin_bp, 0);

  // The stored batch expires mid-month; the typed month ends on the 31st.
  PurchaseLineInput clash = line(dolo, "old-1");
  // The MRP has to equal the stored one, otherwise the lookup finds no batch and the expiry is
  // never compared.
  clash.mrp = 14000;
  EXPECT_EQ(refusal(price(bill_of({clash}))),
            "Dolo 650: batch OLD-1 is already in stock with expiry 2030-12 — check the expiry");
  // The full date matches the stored day, so the line now tops up the batch, though its number was
  // typed in lower case.
  clash.expiry = "2030-12-15";
  auto tops = price(bill_of({clash}));
  ASSERT_TRUE(tops.has_value()) << tops.error().message;
  EXPECT_TRUE(tops->lines[0].view.adds_to_batch);
  EXPECT_EQ(tops->lines[0].batch_id, stocked);

  storage::MedicineFields h = fields("Alprax", "", 10);
  h.schedule = domain::Schedule::H;
  const storage::RowId alprax = medicine(h);
  // Has neither a licence number nor a GSTIN, so both bill warnings appear, the licence one first.
  storage::Supplier bare = supplier("No Papers");
  PurchaseInput in = bill_of({line(alprax, "S")});
  in.supplier_id = bare.id;
  auto scheduled = price(in);
  ASSERT_TRUE(scheduled.has_value());
  EXPECT_EQ(scheduled->warnings,
            (std::vector<std::string>{
                "This bill has Schedule H/H1/X medicines — keep the supplier's drug licence "
                "number on file",
                "No GSTIN for this supplier — GST on this bill can't be claimed back"}));
}

}  // namespace
}  // namespace rv::app
