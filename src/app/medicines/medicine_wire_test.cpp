/*
 * Pins the JSON form of the medicine records in both directions without opening a database. Two
 * tests build a record in memory, write it with write_result and compare the entire text, so key
 * order and explicit nulls count as much as the values. The third sends parsed literals through
 * read_record with the layout of the requested type and compares the refusal text word for word.
 */
#include "app/medicines/medicine_wire.hpp"

#include <gtest/gtest.h>

#include <string>

namespace rv::app {
namespace {

using Json = nlohmann::json;

// Folds both outcomes into one string, so a single EXPECT_EQ covers an accepted input ("<read>")
// and an exact refusal. The literal must be well-formed JSON, because Json::parse throws before
// the layout is consulted.
template <class R>
std::string reason(const char* json) {
  auto read = wire::read_record(Json::parse(json), wire::WireRecord<R>::layout());
  return read ? "<read>" : read.error();
}

// Only five members are set; the rest show the record's defaults, such as version 1 and active
// true. The three absent values at the end are written as null, not left out.
TEST(MedicineWire, MedicineKeysInOrderWithNulls) {
  storage::Medicine m;
  m.id = *storage::parse_row_id("0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f506");
  m.name = "Dolo 650";
  m.schedule = domain::Schedule::H1;
  m.pack_size = 15;
  m.gst_rate_bp = 1200;
  std::string out;
  wire::write_result(out, m);
  EXPECT_EQ(out,
            R"({"id":"0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f506","name":"Dolo 650","manufacturer":"",)"
            R"("salt":"","category":"","product_type":"","storage":"","schedule":"h1","pack_unit":"",)"
            R"("pack_label":"","pack_size":15,"loose_unit":"","sell_loose":false,"hsn":"",)"
            R"("gst_rate_bp":1200,"barcode":"","sku":"","rack":"","reorder_units":0,"active":true,)"
            R"("version":1,"stock_units":0,"nearest_expiry":null,"mrp":null,"sale":null})");
}

// value_cost is never set here, and its key stays in the output as null, which a reader can tell
// apart from a cost of 0.
TEST(MedicineWire, SummaryWithheldCostIsNull) {
  storage::StockSummary s;
  s.medicines = 3;
  s.value_mrp = 700;
  std::string out;
  wire::write_result(out, s);
  EXPECT_EQ(out,
            R"({"medicines":3,"low":0,"out":0,"expiring":0,"expired":0,"value_cost":null,"value_mrp":700})");
}

// With only `name` present, the refusal names the second field, so missing fields are reported in
// layout order.
TEST(MedicineWire, ReadersFollowTheWireRules) {
  EXPECT_EQ(reason<MedicineFields>(R"({"name":"x"})"), "missing field `manufacturer`");
  EXPECT_EQ(reason<MedicineFields>(
                R"({"name":"x","manufacturer":"","salt":"","category":"","product_type":"","storage":"",)"
                R"("schedule":"H","pack_unit":"","pack_label":"","pack_size":1,"loose_unit":"",)"
                R"("sell_loose":false,"hsn":"","gst_rate_bp":0,"barcode":"","sku":"","rack":"","reorder_units":0})"),
            "unknown variant `H`, expected one of `none`, `h`, `h1`, `x`");
  EXPECT_EQ(reason<MedicineQuery>(R"(["dolo","all",null,12,0])"), "<read>");
  // Dropping the null moves 12 into the third position, which takes null, a string or a map, so
  // the refusal is about the type at that place and not about the array's length.
  EXPECT_EQ(reason<MedicineQuery>(R"(["dolo","all",12,0])"),
            "invalid type: integer `12`, expected string or map");
  EXPECT_EQ(reason<MedicineQuery>(R"({"q":null,"filter":"all","limit":1,"offset":0})"),
            "invalid type: unit value, expected a string");
  EXPECT_EQ(reason<MedicineQuery>(R"({"q":"","filter":"soon","limit":1,"offset":0})"),
            "unknown variant `soon`, expected one of `all`, `low`, `out`, `expiring`, `expired`, `inactive`");
  // The negative price is refused by the unsigned type while reading, before any check of the
  // medicine area sees it.
  EXPECT_EQ(reason<OpeningStockInput>(
                R"({"medicine_id":"0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f506","batch_no":"B","expiry":"08/27",)"
                R"("mrp":-5,"packs":1,"loose":0})"),
            "invalid value: integer `-5`, expected u64");
  EXPECT_EQ(reason<AdjustInput>(R"({"batch_id":"0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f506","kind":"gift","qty_units":1,"reason":"x"})"),
            "unknown variant `gift`, expected `adjust` or `write_off`");
  EXPECT_EQ(reason<BatchInput>(R"({"batch_id":"0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f506","version":1,"batch_no":"B",)"
                               R"("expiry":"08/27","mrp":10,"sale":1.5})"),
            "invalid type: floating point `1.5`, expected i64");
}

}  // namespace
}  // namespace rv::app
