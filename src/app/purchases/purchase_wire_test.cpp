/*
 * Fills purchase records by hand, writes them with write_result and compares the whole text with
 * JSON spelled out here, so a renamed, moved or dropped key fails just as a wrong value does. The
 * tests share ids, amounts and one debit note, whose record and expected text are built by two
 * helpers that must change together. Amounts are typed in, not calculated, so the tests cover the
 * written form and not the pricing. No database is involved.
 */
#include "app/purchases/purchase_wire.hpp"

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "app/purchases/purchase_return_wire.hpp"
#include "app/purchases/supplier_wire.hpp"
#include "app/settings/shop_settings.hpp"

namespace rv::app {
namespace {

// The parse result is dereferenced without a check, so the text must be a well-formed row id.
storage::RowId purchase_wire_id(const char* text) { return *storage::parse_row_id(text); }

// The ids differ only in their last digit, which is enough for a comparison to fail if two id
// members are swapped.
const char* const kWirePurchaseId = "0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f601";
const char* const kWireSupplierId = "0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f602";
const char* const kWireMedicineId = "0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f603";
const char* const kWireBatchId = "0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f604";
const char* const kWireReturnId = "0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f605";

// The figures agree with each other: 12% of 2500 is 300, split into 150 and 150, and 2500 + 300 =
// 2800.
constexpr const char* kWireCalc =
    R"({"gross":2800,"discount":0,"taxable":2500,"cgst":150,"sgst":150,"igst":0,"total":2800})";
// Holds the calc figures with exact, round_off and grand_total in place of the single total.
// Adjacent raw strings are joined by the compiler, so each piece must end with its comma.
constexpr const char* kWireTotals =
    R"({"gross":2800,"discount":0,"taxable":2500,"cgst":150,"sgst":150,"igst":0,"exact":2800,)"
    R"("round_off":0,"grand_total":2800})";

// Leaves by_name, supplier_gstin, supplier_state and note unset, so that the expected text also
// covers how members without a value are written: null for the first, empty text for the others.
storage::PurchaseReturn wire_debit_note() {
  storage::PurchaseReturn r;
  r.id = purchase_wire_id(kWireReturnId);
  r.created_at = 1765000000000;
  r.dn_no = "DN/2526/000001";
  r.return_date = "2026-12-17";
  r.supplier_id = purchase_wire_id(kWireSupplierId);
  r.supplier_name = "Medplus";
  r.supply = domain::Supply::Inter;
  r.reason = "Expired";
  // The values are positional, in the key order of kWireTotals: gross, discount, taxable, cgst,
  // sgst, igst, exact, round_off, grand_total. Reordering the struct would shift them without a
  // compile error.
  r.totals = {2800, 0, 2500, 150, 150, 0, 2800, 0, 2800};
  r.items = 1;
  return r;
}

// In a fmt format string a doubled brace stands for one literal brace, while a single pair takes
// an argument.
std::string wire_debit_note_json() {
  return fmt::format(
      R"({{"id":"{}","created_at":1765000000000,"by_name":null,"dn_no":"DN/2526/000001",)"
      R"("return_date":"2026-12-17","supplier_id":"{}","supplier_name":"Medplus","supplier_gstin":"",)"
      R"("supplier_state":"","supply":"inter","reason":"Expired","totals":{},"note":"","items":1}})",
      kWireReturnId, kWireSupplierId, kWireTotals);
}

// Members not set here, such as supply, free, hsn and overdue, are expected with their initial
// values. A changed default in the structs therefore shows up in this test too.
TEST(PurchaseWire, ABillIsWrittenWithEveryKeyInOrder) {
  PurchaseDetail d;
  storage::Purchase& p = d.purchase;
  p.id = purchase_wire_id(kWirePurchaseId);
  p.version = 2;
  p.created_at = 1765000000000;
  p.by_name = "Ravi";
  p.grn_no = "GRN/2526/000001";
  p.received_date = "2026-12-16";
  p.supplier_id = purchase_wire_id(kWireSupplierId);
  p.supplier_name = "Medplus";
  p.invoice_no = "INV-9";
  p.invoice_date = "2026-12-15";
  p.totals = {2800, 0, 2500, 150, 150, 0, 2800, 0, 2800};
  p.status = domain::DocStatus::Cancelled;
  p.cancel_reason = "Wrong supplier";
  p.cancelled_at = 1765000001000;
  storage::PurchaseLine l;
  // The line reuses the bill's id, which is why argument {0} occurs twice in the expected text.
  l.id = purchase_wire_id(kWirePurchaseId);
  l.position = 1;
  l.medicine_id = purchase_wire_id(kWireMedicineId);
  l.batch_id = purchase_wire_id(kWireBatchId);
  l.name = "Dolo 650";
  l.pack_size = 15;
  l.batch_no = "B1";
  l.expiry = "2027-03-31";
  l.mrp = 3000;
  l.qty = 1;
  l.units = 15;
  l.rate = 2500;
  l.gst_bp = 1200;
  l.calc = {2800, 0, 2500, 150, 150, 0, 2800};
  l.cost = 2800;
  d.lines = {l};
  d.due = 2800;
  d.due_date = "2027-01-14";
  d.cancel_blocked = "This bill is already cancelled";
  d.returns = {wire_debit_note()};

  // The supplier is written on its own first and pasted into the expected text. This test thus
  // checks where the supplier goes, while its inner form is left open.
  std::string supplier;
  wire::write_result(supplier, d.supplier);
  std::string out;
  wire::write_result(out, d);
  EXPECT_EQ(out,
            fmt::format(
                R"({{"purchase":{{"id":"{0}","version":2,"created_at":1765000000000,"by_name":"Ravi",)"
                R"("grn_no":"GRN/2526/000001","received_date":"2026-12-16","supplier_id":"{1}",)"
                R"("supplier_name":"Medplus","supplier_gstin":"","supplier_state":"","invoice_no":"INV-9",)"
                R"("invoice_date":"2026-12-15","supply":"intra","totals":{2},"note":"","status":"cancelled",)"
                R"("cancel_reason":"Wrong supplier","cancelled_at":1765000001000,"po_id":null,"po_no":null}},)"
                R"("lines":[{{"id":"{0}","position":1,"medicine_id":"{3}","batch_id":"{4}","name":"Dolo 650",)"
                R"("hsn":"","pack_size":15,"batch_no":"B1","expiry":"2027-03-31","mrp":3000,"qty":1,"free":0,)"
                R"("units":15,"rate":2500,"discount_bp":0,"gst_bp":1200,"calc":{5},"cost":2800,)"
                R"("returned_units":0}}],"supplier":{6},"due":2800,"due_date":"2027-01-14","overdue":false,)"
                R"("cancel_blocked":"This bill is already cancelled","returns":[{7}]}})",
                kWirePurchaseId, kWireSupplierId, kWireTotals, kWireMedicineId, kWireBatchId, kWireCalc, supplier, wire_debit_note_json()));
}

// Two lines that differ only in last_buy and warnings show the filled and the empty form side by
// side.
TEST(PurchaseWire, AQuoteLineHasItsLastBuyOrNull) {
  PurchaseQuoteView q;
  PurchaseQuoteLineResult first;
  first.name = "Dolo 650";
  first.pack_size = 15;
  first.pack_label = "strip of 15";
  first.units = 15;
  first.gst_bp = 1200;
  first.calc = {2800, 0, 2500, 150, 150, 0, 2800};
  first.cost = 2800;
  first.sale = 3000;
  // Matches the other amounts: (3000 - 2800) / 3000 is 6.67%, or 667 basis points.
  first.margin_bp = 667;
  first.adds_to_batch = true;
  first.last_buy = storage::LastBuy{2400, 50, 1200, 3000, "Medplus", "2026-11-01"};
  first.warnings = {"Rate is above the last buy"};
  PurchaseQuoteLineResult second = first;
  second.last_buy.reset();
  second.warnings.clear();
  q.lines = {first, second};
  q.totals = {2800, 0, 2500, 150, 150, 0, 2800, 0, 2800};
  q.exact = 2800;
  q.warnings = {"Invoice INV-9 is already entered"};

  // Holds the keys both lines have in common, without the enclosing braces. It is passed to the
  // next format call as an argument, so the braces inside its calc are not parsed again.
  const std::string line =
      fmt::format(R"("name":"Dolo 650","pack_size":15,"pack_label":"strip of 15","units":15,"gst_bp":1200,)"
                  R"("calc":{},"cost":2800,"sale":3000,"margin_bp":667,"adds_to_batch":true,)",
                  kWireCalc);
  std::string out;
  wire::write_result(out, q);
  // Three opening braces before the 0 are one literal brace followed by argument 0.
  EXPECT_EQ(out, fmt::format(R"({{"supply":"intra","lines":[{{{0}"last_buy":{{"rate":2400,"discount_bp":50,)"
                             R"("gst_bp":1200,"mrp":3000,"supplier_name":"Medplus","date":"2026-11-01"}},)"
                             R"("warnings":["Rate is above the last buy"]}},{{{0}"last_buy":null,"warnings":[]}}],)"
                             R"("totals":{1},"exact":2800,"warnings":["Invoice INV-9 is already entered"]}})",
                             line, kWireTotals));
}

// Quote and saved note hold the same PurchaseReturnLine, yet the quote writes only name, batch_no,
// expiry, units and calc. Ids, hsn, rate and the rest are filled in here to show that they stay
// out of the quote.
TEST(PurchaseWire, AReturnQuoteShowsLessOfEachLineThanTheSavedNote) {
  storage::PurchaseReturnLine l;
  l.id = purchase_wire_id(kWireReturnId);
  l.position = 1;
  l.medicine_id = purchase_wire_id(kWireMedicineId);
  l.batch_id = purchase_wire_id(kWireBatchId);
  l.name = "Dolo 650";
  l.hsn = "3004";
  l.batch_no = "B1";
  l.expiry = "2027-03-31";
  l.pack_size = 15;
  l.units = 15;
  l.rate = 2500;
  l.gst_bp = 1200;
  l.calc = {2800, 0, 2500, 150, 150, 0, 2800};

  PurchaseReturnQuoteView q;
  q.supply = domain::Supply::NoTax;
  q.lines = {l};
  q.totals = {2800, 0, 2500, 150, 150, 0, 2800, 0, 2800};
  std::string out;
  wire::write_result(out, q);
  EXPECT_EQ(out, fmt::format(R"({{"supply":"no_tax","lines":[{{"name":"Dolo 650","batch_no":"B1",)"
                             R"("expiry":"2027-03-31","units":15,"calc":{}}}],"totals":{}}})",
                             kWireCalc, kWireTotals));

  // The same line inside a saved note appears in full. Its links to a purchase and a purchase line
  // are unset and come out as null.
  PurchaseReturnDetail d;
  d.ret = wire_debit_note();
  d.lines = {l};
  std::string supplier;
  wire::write_result(supplier, d.supplier);
  // The buffer is used again, so it is emptied to leave only the next record for the comparison.
  out.clear();
  wire::write_result(out, d);
  EXPECT_EQ(out, fmt::format(R"({{"ret":{},"lines":[{{"id":"{}","position":1,"purchase_line_id":null,)"
                             R"("purchase_id":null,"medicine_id":"{}","batch_id":"{}","name":"Dolo 650","hsn":"3004",)"
                             R"("batch_no":"B1","expiry":"2027-03-31","pack_size":15,"units":15,"rate":2500,)"
                             R"("gst_bp":1200,"calc":{}}}],"supplier":{},"shop":{}}})",
                             wire_debit_note_json(), kWireReturnId, kWireMedicineId, kWireBatchId, kWireCalc, supplier,
                             shop_settings_json(d.shop)));

  out.clear();
  // One row with a total of 7 and an amount of 19600 (7 × 2800) shows that both are written as
  // given, not counted from the rows.
  wire::write_result(out, storage::PurchaseReturnPage{{wire_debit_note()}, 7, 19600});
  EXPECT_EQ(out, fmt::format(R"({{"rows":[{}],"total":7,"amount":19600}})", wire_debit_note_json()));
}

}  // namespace
}  // namespace rv::app
