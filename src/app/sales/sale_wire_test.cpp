/*
 * Pins the exact JSON text of bills, bill lines, payments and returns. The tests fill a record by
 * hand, write it into a string with write_result and compare the whole text, so a renamed, moved
 * or dropped key fails here. Members left unset show how defaults are written: by_name and cost
 * become null, while texts such as hsn become an empty string.
 */
#include "app/sales/sale_wire.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "app/sales/sale_return_wire.hpp"
#include "app/wire/line_inputs.hpp"
#include "app/wire/reader.hpp"

namespace rv::storage {
namespace {

// The text must be a well-formed row id, since the parsed value is taken without asking whether
// parsing worked.
RowId id_of(const char* text) { return *parse_row_id(text); }

TEST(SaleWire, ABillIsWrittenWithEveryKeyInOrder) {
  Sale s;
  s.id = id_of("0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f501");
  s.bill_no = "PH/2526/000001";
  s.bill_date = "2026-12-16";
  s.created_at = 1765000000000;
  s.party.customer_name = "Asha";
  s.supply = domain::Supply::NoTax;
  // The values run in key order from gross to grand_total: exact 10040 with round_off -40 gives
  // 10000.
  s.totals = {10040, 0, 10040, 0, 0, 0, 10040, -40, 10000};
  s.paid = 0;
  // With nothing paid, the credit has to equal the grand total of 10000 for the bill to add up.
  s.credit = 10000;
  std::string out;
  app::wire::write_result(out, s);
  EXPECT_EQ(out,
            R"({"id":"0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f501","bill_no":"PH/2526/000001",)"
            R"("bill_date":"2026-12-16","created_at":1765000000000,"by_name":null,"status":"posted",)"
            R"("party":{"customer_id":null,"customer_name":"Asha","customer_phone":"",)"
            R"("customer_address":"","customer_gstin":"","customer_state":"","patient_name":"",)"
            R"("patient_address":"","prescriber_id":null,"prescriber_name":"","prescriber_reg":"",)"
            R"("rx_note":""},"supply":"no_tax","totals":{"gross":10040,"discount":0,"taxable":10040,)"
            R"("cgst":0,"sgst":0,"igst":0,"exact":10040,"round_off":-40,"grand_total":10000},)"
            R"("paid":0,"credit":10000,"pharmacist_name":"","pharmacist_reg":"","schedule_reason":"",)"
            R"("cancel_reason":"","cancelled_at":null,"version":1})");
}

TEST(SaleWire, LinesAndPayments) {
  SaleLine l;
  l.medicine_id = id_of("0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f502");
  l.batch_id = id_of("0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f503");
  l.name = "Dolo 650";
  l.schedule = domain::Schedule::H;
  l.pack_size = 15;
  l.pack_unit = "strip";
  l.loose_unit = "tablet";
  l.batch_no = "B1";
  l.expiry = "2027-03-31";
  l.units = 15;
  l.mrp = 3000;
  l.rate = 2800;
  l.gst_bp = 1200;
  // The rate of 2800 includes the tax: taxable 2500 at gst_bp 1200 (12 %) gives 300, split into
  // cgst 150 and sgst 150, and 2500 + 300 comes back to the total of 2800.
  l.calc = {2800, 0, 2500, 150, 150, 0, 2800};
  std::string out;
  app::wire::write_result(out, std::vector<SaleLine>{l});
  EXPECT_EQ(out,
            R"([{"medicine_id":"0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f502",)"
            R"("batch_id":"0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f503","name":"Dolo 650",)"
            R"("manufacturer":"","hsn":"","schedule":"h","pack_size":15,"pack_unit":"strip",)"
            R"("loose_unit":"tablet","batch_no":"B1","expiry":"2027-03-31","units":15,"mrp":3000,)"
            R"("rate":2800,"cost":null,"discount_bp":0,"gst_bp":1200,"calc":{"gross":2800,)"
            R"("discount":0,"taxable":2500,"cgst":150,"sgst":150,"igst":0,"total":2800},)"
            R"("returned_units":0}])");

  // The string still holds the lines' text, which would otherwise stand before the payments in the
  // comparison below.
  out.clear();
  app::wire::write_result(out, std::vector<SalePayment>{{domain::PaymentMode::Credit, 500, ""}});
  EXPECT_EQ(out, R"([{"mode":"credit","amount":500,"reference":""}])");
}

TEST(SaleWire, AReturnWhollyOffTheKhataHasNoRefundMode) {
  SaleReturn r;
  r.id = id_of("0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f504");
  r.return_no = "PHR/2526/000001";
  r.return_date = "2026-12-17";
  r.created_at = 1765000000000;
  r.sale_id = id_of("0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f501");
  r.bill_no = "PH/2526/000001";
  r.bill_date = "2026-11-30";
  r.credit_note = true;
  r.reason = "Extra quantity";
  // These eight values end with round_off and total. A bill's totals have nine, with exact before
  // round_off, so the two lists cannot be copied into each other.
  r.totals = {600, 0, 600, 0, 0, 0, 0, 600};
  // The whole total of 600 goes to the khata, leaving refunded at 0 and refund_mode unset; the key
  // is still written, as null.
  r.to_khata = 600;
  // The first 2 is written as line and the second as units, with false as restock. Of the two ids
  // the medicine comes first, then the batch.
  r.lines = {{2, id_of("0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f502"), id_of("0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f503"), "Dolo 650", "B1",
              2, false, {600, 0, 600, 0, 0, 0, 600}}};
  std::string out;
  app::wire::write_result(out, r);
  EXPECT_EQ(out,
            R"({"id":"0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f504","return_no":"PHR/2526/000001",)"
            R"("return_date":"2026-12-17","created_at":1765000000000,"by_name":null,)"
            R"("sale_id":"0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f501","bill_no":"PH/2526/000001",)"
            R"("bill_date":"2026-11-30","credit_note":true,"reason":"Extra quantity",)"
            R"("totals":{"gross":600,"discount":0,"taxable":600,"cgst":0,"sgst":0,"igst":0,"round_off":0,"total":600},)"
            R"("to_khata":600,"refunded":0,"refund_mode":null,)"
            R"("lines":[{"line":2,"medicine_id":"0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f502",)"
            R"("batch_id":"0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f503","name":"Dolo 650","batch_no":"B1",)"
            R"("units":2,"restock":false,"calc":{"gross":600,"discount":0,"taxable":600,"cgst":0,"sgst":0,)"
            R"("igst":0,"total":600}}]})");
}

}  // namespace
}  // namespace rv::storage
