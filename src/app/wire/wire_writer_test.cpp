#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/wire/bill_inputs.hpp"
#include "app/wire/result_fields.hpp"
#include "app/wire/writer.hpp"

namespace rv::app {
namespace {

template <class F>
std::string object_text(F&& fill) {
  std::string out;
  wire::ObjectWriter object(out);
  fill(object);
  object.close();
  return out;
}

TEST(WireWriter, ScalarsAreCompactAndExact) {
  std::string out = object_text([](wire::ObjectWriter& o) {
    o.field("min", std::numeric_limits<std::int64_t>::min())
        .field("rate_bp", std::uint32_t{4294967295u})
        .field("none", std::optional<std::int64_t>{})
        .field("some", std::optional<std::string>{"x"})
        .field("empty", std::vector<std::int64_t>{})
        .field("list", std::vector<std::int64_t>{1, -2})
        .field("flag", false)
        .field("text", std::string("\u20b9 5 \"a\\b\"\n\t\x01\x1f \u00b7"))
        .field("whole", 20.0)
        .field("half", 9.5)
        .field("mode", domain::PaymentMode::Credit);
  });
  EXPECT_EQ(out,
            "{\"min\":-9223372036854775808,\"rate_bp\":4294967295,\"none\":null,\"some\":\"x\","
            "\"empty\":[],\"list\":[1,-2],\"flag\":false,"
            "\"text\":\"\u20b9 5 \\\"a\\\\b\\\"\\n\\t\\u0001\\u001f \u00b7\",\"whole\":20.0,"
            "\"half\":9.5,\"mode\":\"credit\"}");
  // What we write, a standard parser reads back to the same values.
  auto parsed = nlohmann::json::parse(out);
  EXPECT_EQ(parsed["text"], "\u20b9 5 \"a\\b\"\n\t\x01\x1f \u00b7");
  EXPECT_EQ(parsed["min"].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
}

TEST(WireWriter, NumbersRoundTrip) {
  for (double value : {0.0, -0.0, 20.0, 9.5, 100.0, 0.1, -15.5, 1e20, 1.5e-7, 123456.789}) {
    std::string out;
    wire::write_number(out, value);
    EXPECT_EQ(nlohmann::json::parse(out).get<double>(), value) << out;
    EXPECT_TRUE(out.find_first_of(".e") != std::string::npos) << out;
  }
}

TEST(WireWriter, IdentifiersAreLowerHyphenated) {
  auto id = wire::read_row_id(nlohmann::json("0190F3A45B6C7D8E9FA0B1C2D3E4F506"));
  ASSERT_TRUE(id);
  EXPECT_EQ(object_text([&](wire::ObjectWriter& o) { o.field("id", *id); }),
            R"({"id":"0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f506"})");
}

TEST(ResultFields, MoneyBlocks) {
  domain::DocTotals totals{10000, 500, 8482, 509, 509, 0, 9500, -1, 9499};
  domain::LineCalc calc{10000, 500, 8482, 509, 509, 0, 9500};
  std::string out = object_text([&](wire::ObjectWriter& o) {
    serialize_doc_totals_field(o, totals);
    serialize_line_calc_field(o, calc);
  });
  EXPECT_EQ(out,
            R"({"totals":{"gross":10000,"discount":500,"taxable":8482,"cgst":509,"sgst":509,)"
            R"("igst":0,"exact":9500,"round_off":-1,"grand_total":9499},)"
            R"("calc":{"gross":10000,"discount":500,"taxable":8482,"cgst":509,"sgst":509,)"
            R"("igst":0,"total":9500}})");
}

TEST(ResultFields, PartyRoundTripsThroughItsReader) {
  BillParty party;
  party.customer_id = wire::read_row_id(nlohmann::json("0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f506")).value();
  party.customer_name = "Asha";
  party.rx_note = "after food";
  std::string out = object_text([&](wire::ObjectWriter& o) { serialize_party_field(o, party); });
  EXPECT_EQ(out,
            R"({"party":{"customer_id":"0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f506","customer_name":"Asha",)"
            R"("customer_phone":"","customer_address":"","customer_gstin":"","customer_state":"",)"
            R"("patient_name":"","patient_address":"","prescriber_id":null,"prescriber_name":"",)"
            R"("prescriber_reg":"","rx_note":"after food"}})");
  auto back = deserialize_bill_party(nlohmann::json::parse(out)["party"]);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, party);
}

TEST(ResultFields, EnumerationFields) {
  std::string out = object_text([](wire::ObjectWriter& o) {
    serialize_supply_field(o, domain::Supply::NoTax);
    serialize_schedule_field(o, domain::Schedule::H1);
    serialize_doc_status_field(o, DocStatus::Cancelled);
    serialize_count_scope_field(o, CountScope::Rack);
    serialize_rx_status_field(o, RxStatus::OnHold);
    serialize_date_order_field(o, DateOrder::Ymd);
    serialize_gst_mode_field(o, GstMode::Regular);
    serialize_schedule_policy_field(o, SchedulePolicy::Block);
    serialize_optional_payment_mode_field(o, "refund_mode", std::nullopt);
    serialize_optional_payment_mode_field(o, "mode", domain::PaymentMode::Upi);
  });
  EXPECT_EQ(out,
            R"({"supply":"no_tax","schedule":"h1","status":"cancelled","scope":"rack",)"
            R"("status":"on_hold","date_order":"ymd","gst_mode":"regular",)"
            R"("schedule_policy":"block","refund_mode":null,"mode":"upi"})");
}

struct TestReturnLine {
  std::uint32_t line = 0;
  storage::RowId medicine_id;
  storage::RowId batch_id;
  std::string name;
  std::string batch_no;
  std::int64_t units = 0;
  bool restock = false;
  domain::LineCalc calc;
};

struct TestStatementRow {
  std::string date;
  std::int64_t at = 0;
  KhataKind kind = KhataKind::Sale;
  std::int64_t amount = 0;
  std::optional<domain::PaymentMode> mode;
  std::string note;
  std::string reference;
  std::optional<storage::RowId> sale_id;
  std::int64_t balance = 0;
  std::optional<std::string> by_name;
};

TEST(ResultFields, ListFields) {
  std::vector<TestReturnLine> lines{{2, {}, {}, "Para 500", "B7", 4, true, {100, 0, 90, 5, 5, 0, 100}}};
  std::vector<TestStatementRow> rows{
      {"2026-04-01", 1775000000000, KhataKind::Payment, -5000, domain::PaymentMode::Cash, "",
       "PHRC/2627/000001", std::nullopt, 2500, std::nullopt}};
  std::string out = object_text([&](wire::ObjectWriter& o) {
    serialize_return_lines_field(o, lines);
    serialize_statement_rows_field(o, rows);
    serialize_statement_rows_field(o, std::vector<TestStatementRow>{});
  });
  EXPECT_EQ(out,
            R"({"lines":[{"line":2,"medicine_id":"00000000-0000-0000-0000-000000000000",)"
            R"("batch_id":"00000000-0000-0000-0000-000000000000","name":"Para 500","batch_no":"B7",)"
            R"("units":4,"restock":true,"calc":{"gross":100,"discount":0,"taxable":90,"cgst":5,)"
            R"("sgst":5,"igst":0,"total":100}}],)"
            R"("rows":[{"date":"2026-04-01","at":1775000000000,"kind":"payment","amount":-5000,)"
            R"("mode":"cash","note":"","reference":"PHRC/2627/000001","sale_id":null,)"
            R"("balance":2500,"by_name":null}],"rows":[]})");
}

struct TestBatch {
  storage::RowId id;
  storage::RowId medicine_id;
  std::string batch_no;
  std::string expiry;
  std::optional<std::string> mfg_date;
  std::int64_t mrp = 0;
  std::int64_t sale = 0;
  std::optional<std::int64_t> cost;
  std::int64_t qty_units = 0;
  std::int64_t version = 1;
  std::int64_t created_at = 0;
};

TEST(ResultFields, BatchesWithheldCostIsNull) {
  std::vector<TestBatch> batches{{{}, {}, "B1", "2027-03-31", std::nullopt, 12000, 11500, std::nullopt, 30, 2, 5}};
  std::string out = object_text([&](wire::ObjectWriter& o) { serialize_batches_field(o, batches); });
  EXPECT_EQ(out,
            R"({"batches":[{"id":"00000000-0000-0000-0000-000000000000",)"
            R"("medicine_id":"00000000-0000-0000-0000-000000000000","batch_no":"B1",)"
            R"("expiry":"2027-03-31","mfg_date":null,"mrp":12000,"sale":11500,"cost":null,)"
            R"("qty_units":30,"version":2,"created_at":5}]})");
}

// Stand-ins for records whose writers live elsewhere; found by argument-dependent lookup.
struct TestReturn {
  std::string return_no;
};
void serialize_sale_return(std::string& out, const TestReturn& r) {
  wire::ObjectWriter o(out);
  o.field("return_no", r.return_no);
  o.close();
}
struct TestImage {
  std::int64_t size = 0;
};
void serialize_rx_image(std::string& out, const TestImage& i) {
  wire::ObjectWriter o(out);
  o.field("size", i.size);
  o.close();
}
struct TestMedicine {
  std::string name;
};
void serialize_medicine(std::string& out, const TestMedicine& m) {
  wire::ObjectWriter o(out);
  o.field("name", m.name);
  o.close();
}
struct TestRepeatLine {
  TestMedicine medicine;
  std::int64_t units = 0;
};
struct TestDayClose {
  std::string close_date;
};
void serialize_day_close(std::string& out, const TestDayClose& d) {
  wire::ObjectWriter o(out);
  o.field("close_date", d.close_date);
  o.close();
}
struct TestCustomer {
  std::string name;
};
void serialize_customer(std::string& out, const TestCustomer& c) {
  wire::ObjectWriter o(out);
  o.field("name", c.name);
  o.close();
}

TEST(ResultFields, EmbeddedRecordFields) {
  std::string out = object_text([](wire::ObjectWriter& o) {
    serialize_returns_field(o, std::vector<TestReturn>{{"R/1"}, {"R/2"}});
    serialize_sale_returns_field(o, std::vector<TestReturn>{});
    serialize_rx_images_field(o, std::vector<TestImage>{{2048}});
    serialize_rx_images_field(o, std::vector<TestImage>{});
    serialize_repeat_lines_field(o, std::vector<TestRepeatLine>{{{"Para"}, -3}});
    serialize_closed_field(o, std::optional<TestDayClose>{});
    serialize_closed_field(o, std::optional<TestDayClose>{{"2026-04-01"}});
    serialize_customer_field(o, TestCustomer{"Asha"});
  });
  EXPECT_EQ(out,
            R"({"returns":[{"return_no":"R/1"},{"return_no":"R/2"}],"returns":[],)"
            R"("rx":[{"size":2048}],"rx":[],"lines":[{"medicine":{"name":"Para"},"units":-3}],)"
            R"("closed":null,"closed":{"close_date":"2026-04-01"},"customer":{"name":"Asha"}})");
}

}  // namespace
}  // namespace rv::app
