// The supplier and purchase commands through the dispatcher: who may see and change what, the
// argument errors of the frame, and the exact JSON of the answers.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "domain/dates.hpp"
#include "storage/identity.hpp"
#include "test_support/shop_commands.hpp"

namespace rv {
namespace {

using nlohmann::json;

// Sets up one medicine in packs of 10 and three staff tokens, then buys it from suppliers through
// the commands. The helpers save_supplier and bill supply the inputs, and a test passes the
// supplier's id from the first to the second. The bill carries the fixture's request_id, so two
// posts within a test count as the same request. Money is in paise, and balances build up from
// call to call, which makes the order of steps part of each expectation.
class PurchaseCommands : public rv::testing::ShopCommandTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShopCommandTest::SetUp());
    store = settled_staff("sam", "store");
    cashier = settled_staff("cal", "cashier");
    pharmacist = settled_staff("pia", "pharmacist");
    const json medicine = {{"name", "Dolo 650"}, {"manufacturer", "Micro Labs"}, {"salt", ""},
                           {"category", ""},     {"product_type", ""},           {"storage", ""},
                           {"schedule", "none"}, {"pack_unit", "strip"},         {"pack_label", ""},
                           {"pack_size", 10},    {"loose_unit", "tablet"},       {"sell_loose", true},
                           {"hsn", "3004"},      {"gst_rate_bp", 1200},          {"barcode", ""},
                           {"sku", ""},          {"rack", "A1"},                 {"reorder_units", 0}};
    // Reads the id only after the save is known to have worked; an error reply would throw or pass
    // as an id.
    auto saved = client.call("save_medicine", {{"token", store}, {"id", nullptr}, {"input", medicine}});
    ASSERT_TRUE(saved.ok) << saved.value.dump();
    medicine_id = saved.value.get<std::string>();
  }
  // Saves as the store keeper and returns the whole record. The default null due means no opening
  // balance. The function returns a value, so a refusal can only be recorded here, and the error
  // is then what the caller receives.
  json save_supplier(const json& input, const json& due = nullptr) {
    auto saved = client.call("save_supplier",
                             {{"token", store}, {"input", input}, {"active", true}, {"opening_due", due}});
    EXPECT_TRUE(saved.ok) << saved.value.dump();
    return saved.value;
  }
  // A one-line bill for 10 packs at 10000 each with an MRP of 15000, dated today. It reuses
  // request_id on each call, so a test wanting two separate bills has to replace that field.
  json bill(const std::string& supplier_id) const {
    return {{"request_id", request_id},
            {"supplier_id", supplier_id},
            {"invoice_no", "A-1"},
            {"invoice_date", today},
            {"lines",
             {{{"medicine_id", medicine_id}, {"batch_no", "b1"}, {"expiry", "12/30"}, {"mrp", 15000},
               {"qty", 10}, {"rate", 10000}}}}};
  }

  std::string store, cashier, pharmacist, medicine_id;
  // gtest builds a new fixture object for each test, so this id is shared within a test but not
  // between tests.
  std::string request_id = storage::new_row_id().text();
  const std::string today = domain::format_date(domain::ist_date_from_ms(domain::now_ms()));
};

// Follows one balance: 150000 at the start, 100000 after a payment of 50000, and 99500 after an
// adjustment of -500.
TEST_F(PurchaseCommands, SuppliersAnswerTheirRecordsToThoseWhoBuy) {
  // Input is tidied on saving: spaces in the name are trimmed and reduced, and the phone loses its
  // +91 and its gap, leaving ten digits. The unknown key "extra" is ignored and not refused.
  const json s = save_supplier({{"name", " Shree  Pharma "}, {"phone", "+91 98765 43210"}, {"extra", 1}}, 150000);
  const std::string id = s["id"];
  // Fields not given at saving still appear in the answer, as empty text or zero, and
  // last_purchase_at is null until something is bought.
  EXPECT_EQ(answer("get_supplier", {{"token", owner}, {"id", id}}),
            R"({"id":")" + id +
                R"(","name":"Shree Pharma","contact_person":"","phone":"9876543210","email":"",)"
                R"("address":"","gstin":"","state_code":"","dl_no":"","credit_days":0,"notes":"",)"
                R"("active":true,"version":1,"balance":150000,"last_purchase_at":null})");
  // Only the totals at the end are pinned, since the row itself is covered by get_supplier.
  const std::string page = answer("list_suppliers", {{"token", store}, {"query", {{"limit", 5}}}});
  EXPECT_TRUE(page.ends_with(R"(}],"total":1,"total_due":150000,"with_dues":1})")) << page;

  const json statement =
      json::parse(answer("supplier_ledger", {{"token", store}, {"supplier_id", id}, {"from", ""}, {"to", ""}}));
  // The opening due is a ledger row of its own with a ready-made note. Its time is copied from the
  // answer, and both sides are parsed, so key order isn't compared here.
  EXPECT_EQ(statement["rows"][0],
            json::parse(R"({"date":")" + today +
                        R"(","at":)" + std::to_string(statement["rows"][0]["at"].get<std::int64_t>()) +
                        R"(,"kind":"opening","amount":150000,"mode":null,"pay_ref":"","note":"Due when added",)"
                        R"("reference":"","purchase_id":null,"return_id":null,"payment_id":null,)"
                        R"("balance":150000,"by_name":"sam"})"));
  EXPECT_EQ(statement["closing"], 150000);

  const std::string request = storage::new_row_id().text();
  // Kept in a variable because the identical request is sent a second time further down.
  const json pay = {{"token", store},
                    {"input", {{"request_id", request}, {"supplier_id", id}, {"amount", 50000}, {"mode", "cash"}}}};
  const std::string voucher = answer("pay_supplier", pay);
  EXPECT_TRUE(voucher.starts_with(R"({"payment":{"id":")")) << voucher;
  EXPECT_NE(voucher.find(R"(","date":")" + today + R"(","amount":50000,"mode":"cash","pay_ref":"","note":"","by_name":"sam"},"supplier":{)"),
            std::string::npos)
      << voucher;
  // 50000 in words is five hundred rupees, which shows that amounts are in paise. The balance
  // after is 150000 - 50000.
  EXPECT_TRUE(voucher.ends_with(R"(,"balance_after":100000,"amount_words":"Rupees Five Hundred Only","printed_by":"sam"})"))
      << voucher;
  // The same request_id gives back the first voucher. A second payment would have left 50000
  // instead of 100000, and the adjustment at the end starts from 100000.
  EXPECT_EQ(answer("pay_supplier", pay), voucher);
  const std::string payment_id = json::parse(voucher)["payment"]["id"];
  // printed_by follows whoever asks for the voucher, here the owner, not the person who took the
  // payment.
  EXPECT_EQ(answer("supplier_voucher", {{"token", owner}, {"id", payment_id}}).find(R"("printed_by":"Ravi"})") !=
                std::string::npos,
            true);

  // Rights differ by command: the store keeper pays suppliers but may not adjust a balance, which
  // the owner may. The pharmacist sends the input of a payment already made and is still refused,
  // so a known request_id doesn't get round the role.
  const std::string forbidden = R"({"code":"forbidden","message":"You don't have permission to do this"})";
  EXPECT_EQ(answer("list_suppliers", {{"token", cashier}, {"query", json::object()}}), forbidden);
  EXPECT_EQ(answer("get_supplier", {{"token", pharmacist}, {"id", id}}), forbidden);
  EXPECT_EQ(answer("adjust_supplier", {{"token", store}, {"supplier_id", id}, {"amount", 5}, {"reason", "x"}}),
            forbidden);
  EXPECT_EQ(answer("pay_supplier", {{"token", pharmacist}, {"input", pay["input"]}}), forbidden);
  // A negative amount lowers what is owed: 100000 - 500 = 99500.
  const json adjusted =
      json::parse(answer("adjust_supplier", {{"token", owner}, {"supplier_id", id}, {"amount", -500}, {"reason", "round"}}));
  EXPECT_EQ(adjusted["balance"], 99500);
}

// Gives each command one thing to refuse and checks the exact words, covering argument errors,
// permission, content rules and missing records.
TEST_F(PurchaseCommands, RefusalsComeInTheFrameOrder) {
  // The name is taken so that "medplus " is refused as a duplicate; case and outer spaces don't
  // make a new supplier.
  const std::string id = save_supplier({{"name", "Medplus"}})["id"];
  // The supplier's id also stands in as a payment id and a purchase id: it parses, but finds no
  // such record. The cancel case uses it too, yet is refused for its blank reason, so the reason
  // is checked before the purchase is looked up. 2025-02-30 has the right form but isn't a day in
  // the calendar. The first two cases omit opening_due and still get as far as validation, so that
  // argument is optional, while active isn't.
  const struct {
    const char* command;
    json args;
    std::string answer;
  } cases[] = {
      {"save_supplier", {{"token", store}, {"input", {{"name", "A"}, {"phone", "123"}}}, {"active", true}},
       R"({"code":"validation","message":"invalid input: Phone number doesn't look right — use the 10-digit number"})"},
      {"save_supplier", {{"token", store}, {"input", {{"name", "medplus "}}}, {"active", true}},
       R"({"code":"validation","message":"A supplier with this name is already saved"})"},
      {"save_supplier", {{"token", store}, {"input", {{"name", "A"}}}},
       R"("invalid args `active` for command `save_supplier`: command save_supplier missing required key active")"},
      {"supplier_ledger", {{"token", store}, {"supplier_id", id}, {"from", "2025-02-30"}, {"to", ""}},
       R"({"code":"validation","message":"Date is not a valid date"})"},
      {"pay_supplier",
       {{"token", store}, {"input", {{"request_id", request_id}, {"supplier_id", id}, {"amount", 1}, {"mode", "card"}}}},
       R"("invalid args `input` for command `pay_supplier`: unknown variant `card`, expected one of `cash`, `upi`, `bank`, `cheque`")"},
      {"supplier_voucher", {{"token", store}, {"id", id}},
       R"({"code":"not_found","message":"payment not found"})"},
      {"post_purchase", {{"token", store}, {"input", json::object()}},
       R"("invalid args `input` for command `post_purchase`: missing field `request_id`")"},
      {"post_purchase", {{"token", store}, {"input", "bill"}},
       R"("invalid args `input` for command `post_purchase`: invalid type: string \"bill\", expected struct PurchaseInput")"},
      {"quote_purchase", {{"token", cashier}, {"input", bill(id)}},
       R"({"code":"forbidden","message":"You don't have permission to do this"})"},
      {"list_purchases", {{"token", store}, {"query", {{"limit", -1}}}},
       R"("invalid args `query` for command `list_purchases`: invalid value: integer `-1`, expected u64")"},
      {"cancel_purchase", {{"token", store}, {"id", id}, {"version", 1}, {"reason", " "}},
       R"({"code":"validation","message":"Give a reason for cancelling"})"},
      {"purchase_detail", {{"token", store}, {"id", id}},
       R"({"code":"not_found","message":"purchase not found"})"},
  };
  // The cases have no names, so the command and its arguments are printed to identify a failure.
  for (const auto& c : cases) EXPECT_EQ(answer(c.command, c.args), c.answer) << c.command << " " << c.args.dump();
}

// Takes one bill through quote, posting, a repeated posting, the list and cancellation, checking
// that the amounts agree at each stage.
TEST_F(PurchaseCommands, ABillIsQuotedPostedListedAndCancelled) {
  const std::string id = save_supplier({{"name", "Medplus"}, {"credit_days", 30}})["id"];
  json in = bill(id);
  // An explicit null isn't the same as a field left out: null is refused for note, while the input
  // without it is accepted.
  in["note"] = nullptr;
  EXPECT_EQ(answer("quote_purchase", {{"token", store}, {"input", in}}),
            R"("invalid args `input` for command `quote_purchase`: invalid type: unit value, expected a string")");
  in.erase("note");
  const json quote = json::parse(answer("quote_purchase", {{"token", store}, {"input", in}}));
  // 10 packs × 10000 give 100000 taxable. At 1200 basis points the tax is 12000, split evenly
  // between cgst and sgst, for a total of 112000. One pack then costs 112000 / 10 = 11200, and
  // selling at the MRP of 15000 leaves 3800, a margin of 3800 / 15000, or 2533 basis points. The
  // 10 packs of 10 come to 100 units.
  EXPECT_EQ(quote["lines"][0],
            json::parse(R"({"name":"Dolo 650","pack_size":10,"pack_label":"","units":100,"gst_bp":1200,)"
                        R"("calc":{"gross":100000,"discount":0,"taxable":100000,"cgst":6000,"sgst":6000,"igst":0,"total":112000},)"
                        R"("cost":11200,"sale":15000,"margin_bp":2533,"adds_to_batch":false,"last_buy":null,"warnings":[]})"));
  // Supply within the state is what splits the tax into cgst and sgst and leaves igst at 0.
  EXPECT_EQ(quote["supply"], "intra");
  EXPECT_EQ(quote["exact"], 112000);

  const std::string posted = answer("post_purchase", {{"token", store}, {"input", in}});
  const json detail = json::parse(posted);
  EXPECT_TRUE(posted.starts_with(R"({"purchase":{"id":")")) << posted;
  // Nothing is paid yet, so the whole total is due.
  EXPECT_NE(posted.find(R"(,"due":112000,"due_date":")"), std::string::npos) << posted;
  EXPECT_TRUE(posted.ends_with(R"(,"overdue":false,"cancel_blocked":null,"returns":[]})")) << posted;
  EXPECT_EQ(detail["purchase"]["status"], "posted");
  EXPECT_EQ(detail["purchase"]["po_id"], nullptr);
  // Entered as "b1"; batch numbers are stored in capitals.
  EXPECT_EQ(detail["lines"][0]["batch_no"], "B1");
  // Posting again with the same request_id answers the first bill word for word. The list below
  // confirms it by counting one bill and 112000 in all.
  EXPECT_EQ(answer("post_purchase", {{"token", store}, {"input", in}}), posted);

  const std::string purchase_id = detail["purchase"]["id"];
  const json page = json::parse(answer("list_purchases", {{"token", owner}, {"query", {{"limit", 10}}}}));
  EXPECT_EQ(page["total"], 1);
  EXPECT_EQ(page["amount"], 112000);
  EXPECT_EQ(page["rows"][0]["due"], 112000);
  EXPECT_EQ(answer("purchase_detail", {{"token", owner}, {"id", purchase_id}}), posted);

  // The repeated post left the bill at version 1, so that version is still valid here.
  const json cancelled = json::parse(answer(
      "cancel_purchase", {{"token", store}, {"id", purchase_id}, {"version", 1}, {"reason", "wrong"}}));
  EXPECT_EQ(cancelled["purchase"]["status"], "cancelled");
  // The field that was null while the bill could be cancelled now holds the reason why it can't
  // be.
  EXPECT_EQ(cancelled["cancel_blocked"], "This bill is already cancelled");
  // The supplier had no opening due, so taking back the 112000 brings the balance to exactly 0.
  EXPECT_EQ(cancelled["supplier"]["balance"], 0);
}

// Makes one medicine fall below its reorder level after a purchase, then checks that the reorder
// list and the board draw the same conclusion from it.
TEST_F(PurchaseCommands, TheReorderListAndTheBoardShowWhatIsLow) {
  const std::string id = save_supplier({{"name", "Medplus"}})["id"];
  json in = bill(id);
  // One pack puts 10 units in stock, and its rate of 2000 becomes the last rate that both views
  // report.
  in["lines"][0]["qty"] = 1;
  in["lines"][0]["rate"] = 2000;
  // answer gives text, not a success flag, so the presence of a grn_no is what shows that the bill
  // was posted.
  ASSERT_NE(answer("post_purchase", {{"token", store}, {"input", in}}).find("\"grn_no\""), std::string::npos);
  // The detail's medicine object is edited and sent back as input, although it also carries keys
  // such as version that belong to the record and not to the input.
  auto medicine = client.call("medicine_detail", {{"token", store}, {"id", medicine_id}}).value["medicine"];
  medicine["reorder_units"] = 20;
  // The key uses the version just read, not a fixed number, so it holds even if earlier steps
  // changed the medicine.
  ASSERT_TRUE(client.call("save_medicine", {{"token", store}, {"id", {medicine_id, medicine["version"]}}, {"input", medicine}}).ok);

  // Stock of 10 is under the level of 20. The suggested 3 packs add 30 units and bring it to 40.
  // Supplier and rate come from the bill posted above, and nothing is on order.
  EXPECT_EQ(json::parse(answer("reorder_list", {{"token", store}, {"supplier_id", nullptr}})),
            json::parse(R"([{"medicine_id":")" + medicine_id + R"(","name":"Dolo 650","manufacturer":"Micro Labs",)"
                        R"("pack_label":"","pack_size":10,"stock_units":10,"reorder_units":20,"suggest_packs":3,)"
                        R"("last_supplier_id":")" + id + R"(","last_supplier":"Medplus","last_rate":2000,"on_order":0}])"));
  // The medicine's id is a valid id that no supplier has, so the filter leaves an empty list and
  // no error. The null above means no filter.
  EXPECT_EQ(answer("reorder_list", {{"token", store}, {"supplier_id", medicine_id}}), "[]");
  EXPECT_EQ(answer("reorder_list", {{"token", pharmacist}}),
            R"({"code":"forbidden","message":"You don't have permission to do this"})");

  const json board = json::parse(answer("purchase_board", {{"token", store}}));
  EXPECT_EQ(board["costs"], true);
  // Fatal, so that the two cards below can be read by index.
  ASSERT_EQ(board["cards"].size(), 2u);
  // Reorder cards are keyed by supplier, the one the medicine was last bought from.
  EXPECT_EQ(board["cards"][0]["key"], "reorder:" + id);
  // The 3 suggested packs at the last rate of 2000 make 6000.
  EXPECT_EQ(board["cards"][0]["amount"], 6000);
  // The second card is the bill posted above, already in the received column.
  EXPECT_EQ(board["cards"][1]["column"], "received");
  EXPECT_EQ(answer("purchase_board", {{"token", cashier}}),
            R"({"code":"forbidden","message":"You don't have permission to do this"})");
}

}  // namespace
}  // namespace rv
