// The purchase-order commands through the dispatcher: who may see and change orders, the edit
// key as [id, version], and the exact JSON of an order's detail and of the list.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "domain/dates.hpp"
#include "storage/identity.hpp"
#include "test_support/shop_commands.hpp"

namespace rv {
namespace {

using nlohmann::json;

// Prepares a shop with one medicine and one supplier, saved through the commands themselves, and
// takes a single purchase order from first save to cancellation. The order's version ties the
// steps together: it is 1 when saved, 2 after the edit, 3 after sending, and each step that needs
// a version passes the one the step before left. Text comparisons guard field order, and parsed
// JSON is used where one value matters. Cashier calls come last, against an order that really
// exists.
class PoCommands : public rv::testing::ShopCommandTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShopCommandTest::SetUp());
    store = settled_staff("sam", "store");
    cashier = settled_staff("cal", "cashier");
    const json medicine = {{"name", "Dolo 650"}, {"manufacturer", "Micro Labs"}, {"salt", ""},
                           {"category", ""},     {"product_type", ""},           {"storage", ""},
                           {"schedule", "none"}, {"pack_unit", "strip"},         {"pack_label", "strip of 15"},
                           {"pack_size", 15},    {"loose_unit", "tablet"},       {"sell_loose", true},
                           {"hsn", "3004"},      {"gst_rate_bp", 1200},          {"barcode", ""},
                           {"sku", ""},          {"rack", "A1"},                 {"reorder_units", 0}};
    // save_medicine answers the bare id as a string. SetUp returns void, so a fatal check can stop
    // here before an error is read as an id.
    auto saved = client.call("save_medicine", {{"token", store}, {"id", nullptr}, {"input", medicine}});
    ASSERT_TRUE(saved.ok) << saved.value.dump();
    medicine_id = saved.value.get<std::string>();
    // save_supplier answers the whole record, so the id is picked out of it. The active flag and
    // the opening due are arguments beside the input, not fields of it; the null due means nothing
    // is owed at the start.
    auto supplier = client.call("save_supplier", {{"token", store},
                                                  {"input", {{"name", "Medplus"}, {"phone", "9847011122"}}},
                                                  {"active", true},
                                                  {"opening_due", nullptr}});
    ASSERT_TRUE(supplier.ok) << supplier.value.dump();
    supplier_id = supplier.value["id"];
  }

  std::string store, cashier, medicine_id, supplier_id;
  // Set when the fixture is built, through the date conversion that the order date is expected to
  // follow.
  const std::string today = domain::format_date(domain::ist_date_from_ms(domain::now_ms()));
};

// Runs in one sequence on purpose: the stale edit, the close and the refusals need the state
// produced by the earlier calls.
TEST_F(PoCommands, AnOrderIsSavedChangedListedAndClosed) {
  // The line's rate is null, which is accepted and answered as 0, leaving est_total at 0. The
  // extra braces around the line make "lines" an array holding one object.
  const json input = {{"request_id", storage::new_row_id().text()},
                      {"supplier_id", supplier_id},
                      {"lines", {{{"medicine_id", medicine_id}, {"qty", 4}, {"rate", nullptr}}}}};
  // Kept as text for the exact comparisons and parsed separately for the id and order number.
  const std::string made = answer("save_po", {{"token", store}, {"id", nullptr}, {"input", input}});
  const json detail = json::parse(made);
  const std::string id = detail["po"]["id"];
  const std::string po_no = detail["po"]["po_no"];
  // The first order in a new shop gets number 1, padded to six digits, after the financial year's
  // label.
  EXPECT_EQ(po_no, "PHPO/" + domain::financial_year_label(domain::ist_date_from_ms(domain::now_ms())) + "/000001");
  // Pins the answer from its first byte up to the line's own id, which can't be predicted. The
  // time is copied from the parsed answer.
  const std::string head = R"({"po":{"id":")" + id + R"(","version":1,"created_at":)" +
                           std::to_string(detail["po"]["created_at"].get<std::int64_t>()) +
                           R"(,"by_name":"sam","po_no":")" + po_no + R"(","order_date":")" + today +
                           R"(","supplier_id":")" + supplier_id +
                           R"(","supplier_name":"Medplus","status":"open","est_total":0,"note":"",)"
                           R"("sent_at":null,"closed_reason":null,"items":1,"bills":0},"lines":[{"id":")";
  EXPECT_TRUE(made.starts_with(head)) << made;
  // Picks up right after the line id. Positions start at 1, and nothing has been received yet.
  EXPECT_NE(made.find(R"(","position":1,"medicine_id":")" + medicine_id +
                      R"(","name":"Dolo 650","pack_label":"strip of 15","qty":4,"rate":0,"received":0}],"medicines":[{)"),
            std::string::npos)
      << made;
  EXPECT_NE(made.find(R"(],"supplier":{"id":")" + supplier_id), std::string::npos) << made;
  EXPECT_NE(made.find(R"(,"shop":{)"), std::string::npos) << made;
  EXPECT_TRUE(made.ends_with(R"(},"editable":true})")) << made;
  // Saving and reading must give the same text, and the owner sees what the store keeper saw.
  EXPECT_EQ(answer("po_detail", {{"token", owner}, {"id", id}}), made);

  // Starts from the first input and keeps its request_id. Six packs at 1500 give the estimate of
  // 9000 checked below.
  json change = input;
  change["lines"][0]["qty"] = 6;
  change["lines"][0]["rate"] = 1500;
  change["note"] = "by Saturday";
  const json changed =
      json::parse(answer("save_po", {{"token", store}, {"id", {id, 1}}, {"input", change}}));
  EXPECT_EQ(changed["po"]["est_total"], 9000);
  EXPECT_EQ(changed["po"]["version"], 2);
  // The same edit is sent again with version 1 while the order is at 2. It is refused although
  // request_id and content are unchanged, so a repeated edit isn't answered as a replay.
  EXPECT_EQ(answer("save_po", {{"token", store}, {"id", {id, 1}}, {"input", change}}),
            R"({"code":"conflict","message":"record was changed by someone else; reload and try again"})");

  // The query leaves out the offset, which is therefore optional.
  const json page = json::parse(answer("list_pos", {{"token", store}, {"query", {{"live_only", true}, {"limit", 200}}}}));
  EXPECT_EQ(page["total"], 1);
  EXPECT_EQ(page["rows"][0]["note"], "by Saturday");
  // Sending takes no version but still raises it, from 2 to 3, as the close below shows.
  EXPECT_EQ(answer("send_po", {{"token", store}, {"id", id}, {"whatsapp", false}}), "null");

  // With cancel set to true the order ends as "cancelled" and can't be edited any more.
  const json closed = json::parse(
      answer("close_po", {{"token", store}, {"id", id}, {"version", 3}, {"cancel", true}, {"reason", "Not needed any more"}}));
  EXPECT_EQ(closed["po"]["status"], "cancelled");
  EXPECT_EQ(closed["editable"], false);
  EXPECT_EQ(answer("send_po", {{"token", store}, {"id", id}, {"whatsapp", true}}),
            R"({"code":"validation","message":"This order is cancelled"})");

  // The ids and inputs are valid, so the role is what gets refused. The order is already cancelled
  // when the cashier tries to close or send it, and the answer is still about permission and not
  // about its state.
  const std::string forbidden = R"({"code":"forbidden","message":"You don't have permission to do this"})";
  EXPECT_EQ(answer("po_detail", {{"token", cashier}, {"id", id}}), forbidden);
  EXPECT_EQ(answer("list_pos", {{"token", cashier}, {"query", json::object()}}), forbidden);
  EXPECT_EQ(answer("save_po", {{"token", cashier}, {"id", nullptr}, {"input", input}}), forbidden);
  EXPECT_EQ(answer("close_po", {{"token", cashier}, {"id", id}, {"version", 4}, {"cancel", false}, {"reason", "x"}}),
            forbidden);
  EXPECT_EQ(answer("send_po", {{"token", cashier}, {"id", id}, {"whatsapp", false}}), forbidden);
}

}  // namespace
}  // namespace rv
