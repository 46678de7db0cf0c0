/*
 * Runs the debit-note store against a test database that already holds one supplier bill: 40 units
 * on one line, 5 of them returned, from a batch with 100 in stock. The first test writes a note
 * with two lines and follows it through the note, line, source-line, request and page reads. The
 * second asks what can still go back, then deletes the bill line and expects it gone from both
 * reads that offer it.
 */
#include "storage/purchases/purchase_return_store.hpp"

#include <gtest/gtest.h>

#include "storage/medicines/stock_test_support.hpp"

namespace rv::storage {
namespace {

using testing::BatchSpec;

// googletest makes a new fixture for each test, so the counts one test raises don't reach the
// other.
class PurchaseReturnStoreTest : public testing::StockDbTest {
 protected:
  void SetUp() override {
    StockDbTest::SetUp();
    medicine_ = add_medicine("Dolo 650");
    batch_ = add_batch(medicine_, BatchSpec("B1", "2027-03-31").prices(3000, 2800).units(100));
    supplier_ = put("suppliers", {{"name", "Apex Pharma"}});
    // No status is given, yet the tests need the bill to read as posted, so they rely on what an
    // insert without one gets.
    purchase_ = put("purchases", {{"supplier_id", supplier_}, {"supplier_name", "Apex Pharma"},
                                  {"invoice_no", "INV-7"}, {"supply", "inter"}, {"total", 11200},
                                  {"grn_no", "GRN-1"}, {"received_date", "2026-12-01"}});
    // The figures hang together: 4 packs of 10 are 40 units, 4 at 2500 are 10000, and 12% GST adds
    // 1200, held as IGST because the bill is inter-state. The discount, CGST and SGST are left out
    // and expected to read back as 0.
    bill_line_ = put("purchase_lines",
                     {{"purchase_id", purchase_}, {"medicine_id", medicine_}, {"batch_id", batch_},
                      {"name", "Dolo 650"}, {"hsn", "3004"}, {"batch_no", "B1"},
                      {"expiry", "2027-03-31"}, {"pack_size", 10}, {"mrp", 3000}, {"qty", 4},
                      {"units", 40}, {"returned_units", 5}, {"rate", 2500}, {"gst_bp", 1200},
                      {"gross", 10000}, {"taxable", 10000}, {"igst", 1200}, {"total", 11200}});
  }

  // Only the units vary. The amounts stay those of one pack, 2500 plus 300 IGST, which is enough
  // because the store keeps a line's amounts as given and doesn't work them out.
  PurchaseReturnLine line_from_bill(std::int64_t units) const {
    PurchaseReturnLine l;
    l.id = new_row_id();
    l.position = 1;
    l.purchase_line_id = bill_line_;
    l.purchase_id = purchase_;
    l.medicine_id = medicine_;
    l.batch_id = batch_;
    l.name = "Dolo 650";
    l.hsn = "3004";
    l.batch_no = "B1";
    l.expiry = "2027-03-31";
    l.pack_size = 10;
    l.units = units;
    l.rate = 2500;
    l.gst_bp = 1200;
    l.calc = {2500, 0, 2500, 0, 0, 300, 2800};
    return l;
  }

  RowId medicine_, batch_, supplier_, purchase_, bill_line_;
};

TEST_F(PurchaseReturnStoreTest, ANoteWrittenReadsBackWithItsLinesAndRaisesTheBillLinesReturnedUnits) {
  PurchaseReturnLine from_bill = line_from_bill(10);
  PurchaseReturnLine from_shelf = line_from_bill(3);
  from_shelf.id = new_row_id();
  from_shelf.position = 2;
  // With no bill line named, these 3 units must not reach the returned count: 15 is expected
  // below, not 18.
  from_shelf.purchase_line_id.reset();
  from_shelf.purchase_id.reset();
  // The totals are the two lines added up: twice 2500 and 300 make 5000 and 600, so 5600 with
  // nothing rounded off.
  PurchaseReturnHeader header{.request_id = new_row_id(), .dn_no = "PHDN/2526/000001", .fy = "2526",
                              .return_date = "2026-12-16", .supplier_id = supplier_,
                              .supplier_name = "Apex Pharma", .supplier_gstin = "29ABCDE1234F1Z5",
                              .supplier_state = "29", .supply = domain::Supply::Inter,
                              .reason = "Near expiry", .totals = {5000, 0, 5000, 0, 0, 600, 5600, 0, 5600},
                              .note = "by courier"};
  const RowId id = new_row_id();
  ASSERT_TRUE(insert_purchase_return(db_, identity_, id, header, {from_bill, from_shelf}));

  auto note = load_purchase_return(db_, id);
  ASSERT_TRUE(note) << describe_storage_error(note.error());
  EXPECT_EQ(note->dn_no, "PHDN/2526/000001");
  EXPECT_EQ(note->supplier_id, supplier_);
  EXPECT_EQ(note->supplier_gstin, "29ABCDE1234F1Z5");
  EXPECT_EQ(note->supply, domain::Supply::Inter);
  EXPECT_EQ(note->reason, "Near expiry");
  EXPECT_EQ(note->totals, header.totals);
  EXPECT_EQ(note->note, "by courier");
  EXPECT_EQ(note->items, 2);
  EXPECT_EQ(note->by_name, std::nullopt);  // no such user

  auto lines = load_purchase_return_lines(db_, id);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 2U);
  // Matching by index also checks the order, since from_bill has position 1.
  for (std::size_t i = 0; i < 2; ++i) {
    const PurchaseReturnLine& want = i == 0 ? from_bill : from_shelf;
    const PurchaseReturnLine& got = (*lines)[i];
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.position, want.position);
    EXPECT_EQ(got.purchase_line_id, want.purchase_line_id);
    EXPECT_EQ(got.purchase_id, want.purchase_id);
    EXPECT_EQ(got.batch_id, want.batch_id);
    EXPECT_EQ(got.units, want.units);
    EXPECT_EQ(got.gst_bp, want.gst_bp);
    EXPECT_EQ(got.calc, want.calc);
  }

  auto source = load_return_source_line(db_, bill_line_);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->returned_units, 15);  // 5 before, 10 on this note
  EXPECT_EQ(source->supply, domain::Supply::Inter);
  EXPECT_TRUE(source->posted);
  EXPECT_EQ(source->calc, (domain::LineCalc{10000, 0, 10000, 0, 0, 1200, 11200}));

  EXPECT_EQ(*find_purchase_return_by_request(db_, header.request_id), id);
  // Only the first line names this bill, yet the amount expected is the whole note's 5600, not
  // that line's 2800.
  auto page = query_purchase_returns(db_, {.purchase_id = purchase_, .limit = 10});
  ASSERT_TRUE(page);
  ASSERT_EQ(page->rows.size(), 1U);
  EXPECT_EQ(page->amount, 5600);
}

TEST_F(PurchaseReturnStoreTest, ReturnableLinesAreTheUnitsLeftAndTheSourceOfAGoneLineIsNotFound) {
  // "INV" occurs in the invoice number alone, not in the name, batch or GRN number, so the row
  // proves that part of the search.
  auto rows = query_returnable_lines(db_, {.supplier_id = supplier_, .q = "INV",
                                           .limit = 300});
  ASSERT_TRUE(rows) << describe_storage_error(rows.error());
  ASSERT_EQ(rows->size(), 1U);
  EXPECT_EQ((*rows)[0].purchase_line_id, bill_line_);
  EXPECT_EQ((*rows)[0].grn_no, "GRN-1");
  EXPECT_EQ((*rows)[0].returnable, 35);  // 40 in, 5 back; 100 on the shelf
  EXPECT_EQ((*rows)[0].gst_bp, 1200U);

  // The value 1 is arbitrary, as the reads only test whether deleted_at is null.
  ASSERT_TRUE(db_.execute("UPDATE purchase_lines SET deleted_at = 1 WHERE id = ?1", bill_line_.text()));
  // Asked without a search text, so that the deletion alone explains the empty result.
  EXPECT_TRUE(query_returnable_lines(db_, {.supplier_id = supplier_, .limit = 300})->empty());
  auto gone = load_return_source_line(db_, bill_line_);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().kind, StorageErrorKind::NotFound);
}

}  // namespace
}  // namespace rv::storage
