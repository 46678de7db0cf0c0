// The rows every write leaves behind, kept in write_trail.txt: each change_log row (table, row,
// operation, payload) and each audit_log entry (user, action, thing, detail) of a shop's day that
// goes through every kind of business write — suppliers, orders, bills and returns to them,
// customers and their khata, staff accounts, medicines, stock counts, prescription orders, a bill
// and its cancellation, and a stock-list import and its undo. Ids, clock readings, dates near
// today and password hashes become stand-ins; every other byte is pinned. When a change is meant,
// rerun with RV_UPDATE_GOLDEN=1 and review the file's diff.
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/base/guards.hpp"
#include "app/links/link_launcher.hpp"
#include "domain/dates.hpp"
#include "test_support/spreadsheet_files.hpp"
#include "test_support/stocked_shop.hpp"

namespace rv {
namespace {

using nlohmann::json;

// Runs a long chain of commands as store, cashier and owner, then compares what they left in the
// change_log and audit_log tables with a stored transcript. Commands go through ok, which adds the
// token and hands back the answer, and later ones take ids and versions from earlier answers, so
// the steps can't be freely reordered. At the end, trail reads both tables in seq order and passes
// each row to stable, which replaces text that differs between runs. The names map is shared by
// those calls, so an id keeps one number in both tables. A write added midway renumbers ids first
// seen after it.
class WriteTrail : public rv::testing::StockedShopTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StockedShopTest::SetUp());
    // Needs the base SetUp to have finished. The ASSERT wrappers end SetUp at the first fatal
    // failure, so the shop isn't stocked on top of a broken start.
    ASSERT_NO_FATAL_FAILURE(stock_shop(1200));
    // This launcher reports success and opens nothing, so a command that launches a link can
    // succeed on a machine without a browser.
    app::install_link_launcher([](const std::string&) -> std::expected<void, std::string> { return {}; });
  }
  // Takes out the launcher from SetUp, so it isn't left installed for later tests in the same
  // process.
  void TearDown() override { app::install_link_launcher(nullptr); }

  // The answer of a call that must succeed.
  json ok(const std::string& command, json args, const std::string& token) {
    // args is this function's own copy, so JSON that the test reuses, such as bill_in or asha_in,
    // doesn't pick up a token.
    args["token"] = token;
    auto reply = client.call(command, args);
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    // The test therefore carries on after a failed command, and the first failure reported is the
    // one to read.
    EXPECT_TRUE(reply.ok) << command << ": " << reply.value.dump();
    return reply.value;
  }
  // A request id made by the test: the same in every run, so it shows as itself.
  static std::string request(int n) {
    // Pads n with zeros to the 12 digits of an id's last group: 7 gives
    // 0190a0b0-c0d0-7e0f-8a0b-000000000007. An int has at most 11 characters, so the padding
    // length can't drop below zero. Each n stands for one request; using it twice means sending
    // the same request id again.
    const std::string tail = std::to_string(n);
    return std::string(kTestIds) + std::string(12 - tail.size(), '0') + tail;
  }
  // Also how stable tells the test's ids from the program's, so both uses must keep the same
  // prefix.
  static constexpr std::string_view kTestIds = "0190a0b0-c0d0-7e0f-8a0b-";

  // Filled by stable and kept for the whole test; clearing it between rows would give one id
  // several numbers.
  std::map<std::string, std::string> names;  // a random text -> its stable stand-in
  // Read once, so the dates the test sends and the distances stable works out have the same
  // starting day.
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());

  // Returns text with its varying parts replaced. The order of calls matters, because ids are
  // numbered as they are first met.
  std::string stable(std::string text) {
    // Goes first, so digits inside a hash can't be taken for something else by the later patterns.
    // The match runs up to the next double quote, which closes the value in a JSON payload.
    static const std::regex hash(R"(\$argon2id\$[^"]*)");
    text = std::regex_replace(text, hash, "<hash>");
    // Matches whole 13-digit numbers starting with 1, the shape of present-day clock readings in
    // milliseconds. The word boundaries keep it from cutting a piece out of a longer number.
    static const std::regex time(R"(\b1[0-9]{12}\b)");
    text = std::regex_replace(text, time, "<time>");
    // Not static like the other patterns, since it is built from the today member of this fixture.
    const std::regex fy("\\b" + domain::financial_year_label(today) + "\\b");
    text = std::regex_replace(text, fy, "<fy>");
    // A date within a year of today by its distance from today.
    static const std::regex date(R"(\b[0-9]{4}-[0-9]{2}-[0-9]{2}\b)");
    std::string out;
    // Marks the end of the last match. Each pass copies the untouched text from here up to the
    // next match, then adds the replacement, and the tail is copied after the loop.
    auto from = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), date), end; it != end; ++it) {
      out.append(from, (*it)[0].first);
      const auto day = domain::parse_date(it->str());
      // Text shaped like a date that doesn't parse, such as 2030-13-45, gets 1000, which is
      // outside the range below and so leaves it as written.
      const std::int64_t apart = day ? domain::days_apart(*day, today) : 1000;
      // Distances from -365 to 365 are replaced: today itself gives <today>, three days later
      // <today+3>, three days earlier <today-3>. At 366 days or more the date stays, so a far-off
      // fixed date is pinned as it is.
      out += apart > -366 && apart < 366 ? "<today" + (apart == 0 ? "" : fmt_days(apart)) + ">" : it->str();
      from = (*it)[0].second;
    }
    out.append(from, text.cend());
    text = std::move(out);
    // Ids made by the program, numbered in order of appearance; the test's own request ids stay.
    static const std::regex id(R"([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})");
    out.clear();
    // The move above replaced the contents of text, so the earlier iterator can't be used again
    // and must be set afresh.
    from = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), id), end; it != end; ++it) {
      out.append(from, (*it)[0].first);
      // The test's ids have the same shape as the program's and match the pattern too, so they are
      // let through by prefix.
      if (it->str().starts_with(kTestIds)) {
        out += it->str();
      } else {
        // The number is worked out before the insert, so the first id becomes <1>. For an id
        // already in the map, try_emplace changes nothing and returns the entry with its first
        // number.
        auto [at, added] = names.try_emplace(it->str(), "<" + std::to_string(names.size() + 1) + ">");
        out += at->second;
      }
      from = (*it)[0].second;
    }
    out.append(from, text.cend());
    return out;
  }
  // Adds a plus sign for later days; to_string already writes the minus for earlier ones.
  static std::string fmt_days(std::int64_t days) { return (days > 0 ? "+" : "") + std::to_string(days); }

  // Reads change_log before audit_log, so ids are numbered by their first appearance in
  // change_log, and audit rows reuse those numbers. Swapping the two loops would change numbers
  // throughout the stored file.
  std::string trail() {
    std::string out;
    auto db = app::lock_db(client.app());
    // The last column is 1 when the row carries this client's device id. Any other result adds a
    // note to the line, so a row written under a different device id shows up in the comparison.
    auto log = (*db)->prepare("SELECT entity, entity_id, op, payload, device_id = ?1 FROM change_log ORDER BY seq");
    EXPECT_TRUE(log);
    log->bind(1, client.app().identity.device_id);
    while (log->step().value_or(false)) {
      // The row is joined into one string before stable sees it, so an id in entity_id and again
      // in the payload gets the same number.
      out += stable(log->text(0) + " " + log->text(1) + " " + log->text(2) + " " + log->text(3)) +
             (log->int64(4) == 1 ? "" : " (another device)") + "\n";
    }
    // NULL columns are shown as a dash, which keeps them apart from empty text.
    auto audit = (*db)->prepare("SELECT coalesce(user_id, '-'), action, coalesce(entity, '-'), coalesce(entity_id, '-'), "
                                "detail FROM audit_log ORDER BY seq");
    EXPECT_TRUE(audit);
    while (audit->step().value_or(false)) {
      out += stable("audit " + audit->text(0) + " " + audit->text(1) + " " + audit->text(2) + " " + audit->text(3) +
                    " " + audit->text(4)) +
             "\n";
    }
    return out;
  }
};

TEST_F(WriteTrail, EveryWriteLeavesItsRowsAsRecorded) {
  const std::string day = domain::format_date(today);

  // Suppliers, orders, bills from them, a debit note and payments.
  const json supplier = ok("save_supplier",
                           {{"input", {{"name", "Medplus"}, {"phone", "9847011122"}, {"credit_days", 30}}},
                            {"active", true},
                            {"opening_due", 150000}},
                           store);
  const std::string supplier_id = supplier["id"];
  // An edit passes the id together with the version it was read at, here 1 for a record just
  // created.
  ok("save_supplier",
     {{"id", {supplier_id, 1}}, {"input", {{"name", "Medplus"}, {"phone", "9847011122"}, {"credit_days", 15}, {"notes", "Calls on Monday"}}}, {"active", true}},
     store);
  const json order = ok("save_po",
                        {{"id", nullptr},
                         {"input", {{"request_id", request(1)},
                                    {"supplier_id", supplier_id},
                                    {"lines", {{{"medicine_id", medicine_id}, {"qty", 4}, {"rate", nullptr}}}}}}},
                        store);
  const std::string po_id = order["po"]["id"];
  // The edit repeats the request id of the order it changes, and takes the quantity from 4 to 6.
  ok("save_po",
     {{"id", {po_id, 1}},
      {"input", {{"request_id", request(1)},
                 {"supplier_id", supplier_id},
                 {"note", "by Saturday"},
                 {"lines", {{{"medicine_id", medicine_id}, {"qty", 6}, {"rate", 1500}}}}}}},
     store);
  ok("send_po", {{"id", po_id}, {"whatsapp", false}}, store);
  // Bills 4 packs and 1 free against an order for 6, so the order isn't fully met even if the free
  // one counts. Kept as a variable because the second bill is built from it.
  const json bill_in = {{"request_id", request(2)},
                        {"supplier_id", supplier_id},
                        {"invoice_no", "A-1"},
                        {"invoice_date", day},
                        {"po_id", po_id},
                        {"paid", {{"amount", 10000}, {"mode", "cash"}}},
                        {"lines",
                         {{{"medicine_id", medicine_id}, {"batch_no", "b9"}, {"expiry", "12/30"}, {"mrp", 15000},
                           {"qty", 4}, {"free", 1}, {"rate", 10000}, {"discount_bp", 500}}}}};
  const json purchase = ok("post_purchase", {{"input", bill_in}}, store);
  const std::string purchase_line = purchase["lines"][0]["id"];
  const json debit_note = ok("post_purchase_return",
                             {{"input", {{"request_id", request(3)},
                                         {"supplier_id", supplier_id},
                                         {"reason", "damaged"},
                                         {"lines", {{{"purchase_line_id", purchase_line}, {"units", 5}}}}}}},
                             store);
  const std::string note_id = debit_note["ret"]["id"];
  ok("mark_return_credit", {{"id", note_id}, {"version", 1}, {"credited", true}, {"credit_ref", "CN-7"}}, store);
  // Version 2 because marking the credit just before raised it from 1. Another write to this note
  // in between would need a new number here.
  ok("mark_return_credit", {{"id", note_id}, {"version", 2}, {"credited", false}, {"credit_ref", ""}}, store);
  ok("pay_supplier",
     {{"input", {{"request_id", request(4)}, {"supplier_id", supplier_id}, {"amount", 50000}, {"mode", "cheque"},
                 {"pay_ref", "000123"}, {"note", "March"}}}},
     store);
  ok("adjust_supplier", {{"supplier_id", supplier_id}, {"amount", -500}, {"reason", "round"}}, owner);
  const json second_order = ok("save_po",
                               {{"id", nullptr},
                                {"input", {{"request_id", request(5)},
                                           {"supplier_id", supplier_id},
                                           {"lines", {{{"medicine_id", medicine_id}, {"qty", 2}, {"rate", 9000}}}}}}},
                               store);
  // A copy of the first bill with its own request id, invoice number and order, and no payment, so
  // the cancellation below is of an unpaid bill.
  json second_bill = bill_in;
  second_bill["request_id"] = request(6);
  second_bill["invoice_no"] = "A-2";
  second_bill["po_id"] = second_order["po"]["id"];
  second_bill.erase("paid");
  second_bill["lines"][0]["qty"] = 1;
  second_bill["lines"][0]["free"] = 0;
  const json second = ok("post_purchase", {{"input", second_bill}}, store);
  ok("cancel_purchase", {{"id", second["purchase"]["id"]}, {"version", 1}, {"reason", "wrong bill"}}, store);
  const json third_order = ok("save_po",
                              {{"id", nullptr},
                               {"input", {{"request_id", request(7)},
                                          {"supplier_id", supplier_id},
                                          {"lines", {{{"medicine_id", medicine_id}, {"qty", 1}, {"rate", nullptr}}}}}}},
                              store);
  // This order was neither sent nor billed, so it is still at version 1.
  ok("close_po", {{"id", third_order["po"]["id"]}, {"version", 1}, {"cancel", true}, {"reason", "Not needed"}}, store);

  // Customers and their khata.
  const json customer = ok("save_customer",
                           {{"id", nullptr},
                            {"input", {{"name", "Meena"}, {"phone", "9847012345"}, {"credit_limit", 500000}}},
                            {"opening_due", 50000}},
                           owner);
  const std::string customer_id = customer["id"];
  ok("save_customer", {{"id", {customer_id, 1}}, {"input", {{"name", "Meena K"}, {"phone", "9847012345"},
                                                            {"address", "MG Road"}, {"credit_limit", 500000}}}},
     owner);
  ok("collect_khata",
     {{"input", {{"request_id", request(8)}, {"customer_id", customer_id}, {"amount", 20000}, {"mode", "upi"},
                 {"note", "part"}}}},
     cashier);
  ok("adjust_khata", {{"customer_id", customer_id}, {"amount", -5000}, {"reason", "discount"}}, owner);
  ok("khata_promise", {{"customer_id", customer_id}, {"promised_on", day}, {"amount", 10000}, {"note", "Friday"}}, owner);
  // The same day again with a zero amount and an empty note, before the promise is cleared by its
  // own command.
  ok("khata_promise", {{"customer_id", customer_id}, {"promised_on", day}, {"amount", 0}, {"note", ""}}, owner);
  ok("clear_khata_promise", {{"customer_id", customer_id}}, owner);
  ok("khata_reminder", {{"customer_id", customer_id}}, cashier);

  // Staff accounts.
  const json asha_in = {{"username", "asha"}, {"display_name", "Asha"}, {"roles", {"cashier"}}, {"active", true},
                        {"qualification", ""}, {"registration_no", ""}, {"password", "password1"}};
  // save_user answers with the bare id, not an object, so the reply converts straight to a string.
  const std::string asha = ok("save_user", {{"id", nullptr}, {"input", asha_in}}, owner);
  json asha_edit = asha_in;
  asha_edit["display_name"] = "Asha K";
  // Two plain strings in braces become a JSON array; an object would need each element to be a
  // pair.
  asha_edit["roles"] = {"admin", "pharmacist"};
  // The spaces around the text are deliberate input: the stored rows show what becomes of them.
  asha_edit["qualification"] = " D.Pharm ";
  asha_edit["registration_no"] = "KSPC 9";
  // The edit carries no password; the new one goes through admin_reset_password instead.
  asha_edit.erase("password");
  ok("save_user", {{"id", {asha, 1}}, {"input", asha_edit}}, owner);
  ok("admin_reset_password", {{"user_id", asha}, {"temp", "temporary1"}}, owner);
  ok("set_signature_b64", {{"user_id", asha}, {"png_b64", "data:image/png;base64,iVBORw=="}}, owner);
  ok("set_signature_b64", {{"user_id", asha}, {"png_b64", nullptr}}, owner);
  // The owner token is used for later steps too, so the former owner must still be allowed to do
  // them after the handover.
  ok("transfer_ownership", {{"to_user_id", asha}, {"password", "owner-pass"}}, owner);
  json bina_in = asha_in;
  bina_in["username"] = "bina";
  bina_in["display_name"] = "Bina";
  const std::string bina = ok("save_user", {{"id", nullptr}, {"input", bina_in}}, owner);
  ok("remove_user", {{"user_id", bina}}, owner);

  // Medicines and a stock count.
  json medicine = ok("medicine_detail", {{"id", medicine_id}}, store)["medicine"];
  // Read from the answer rather than assumed. The three writes that follow each raise it by one,
  // hence version, then version + 1, then version + 2.
  const std::int64_t version = medicine["version"];
  medicine["rack"] = "B2";
  medicine["reorder_units"] = 20;
  ok("save_medicine", {{"id", {medicine_id, version}}, {"input", medicine}}, store);
  ok("set_medicine_active", {{"id", medicine_id}, {"version", version + 1}, {"active", false}}, store);
  // Leaves the medicine active again for the count and the prescription order below.
  ok("set_medicine_active", {{"id", medicine_id}, {"version", version + 2}, {"active", true}}, store);
  const json batches = ok("medicine_detail", {{"id", medicine_id}}, store)["batches"];
  const std::string batch_id = batches[0]["id"];
  const json count = ok("start_count", {{"input", {{"title", "Shelf A"}, {"scope", "all"}, {"note", "evening"}}}}, owner);
  const std::string count_id = count["count"]["id"];
  const json counted = ok("record_count", {{"count_id", count_id}, {"batch_id", batch_id}, {"counted_units", 48}}, owner);
  ok("remove_count_line", {{"count_id", count_id}, {"line_id", counted["id"]}}, owner);
  // Counts the same batch again after its line was removed, so the count is posted with 47 and not
  // 48.
  ok("record_count", {{"count_id", count_id}, {"batch_id", batch_id}, {"counted_units", 47}}, owner);
  // The inner count_detail call runs first and supplies the count's current version, after the
  // lines added and removed since it was started.
  ok("post_count", {{"id", count_id}, {"version", ok("count_detail", {{"id", count_id}}, owner)["count"]["version"]},
                    {"zero_uncounted", false}},
     owner);
  const json dropped = ok("start_count", {{"input", {{"title", "Shelf B"}, {"scope", "all"}}}}, owner);
  ok("cancel_count", {{"id", dropped["count"]["id"]}, {"version", dropped["count"]["version"]}}, owner);

  // A prescription order, billed on credit and the bill cancelled.
  const json rx = ok("create_rx",
                     {{"request_id", request(9)},
                      {"input", {{"source", "phone"}, {"customer_id", customer_id}, {"customer_name", "Meena K"},
                                 {"customer_phone", "9847012345"}, {"delivery", "home"}, {"address", "MG Road"},
                                 {"due_by", day}, {"note", "call first"},
                                 {"lines", {{{"medicine_id", medicine_id}, {"units", 10}, {"note", ""}}}}}}},
                     cashier);
  const std::string rx_id = rx["order"]["id"];
  // Besides the new quantity and delivery, this input leaves out the address, due date and note
  // given at creation, so the rows show how an update treats absent fields.
  const json rx_changed = ok("update_rx",
                             {{"id", rx_id},
                              {"version", 1},
                              {"input", {{"source", "phone"}, {"customer_id", customer_id}, {"customer_name", "Meena K"},
                                         {"customer_phone", "9847012345"}, {"delivery", "pickup"},
                                         {"lines", {{{"medicine_id", medicine_id}, {"units", 15}, {"note", "loose"}}}}}}},
                             cashier);
  // Takes the line id from the update's answer, not from the first one, since the update sent a
  // new set of lines.
  const json packed = ok("pack_rx_line", {{"line_id", rx_changed["lines"][0]["id"]}, {"packed", true}}, cashier);
  ok("move_rx", {{"id", rx_id}, {"version", packed["order"]["version"]}, {"to", "ready"}, {"reason", ""}}, cashier);
  const json start = ok("rx_bill_start", {{"id", rx_id}}, cashier);
  const json sale = ok("post_bill",
                       {{"input", {{"request_id", start["bill_request_id"]},
                                   {"party", start["party"]},
                                   {"lines", {{{"medicine_id", medicine_id}, {"units", 15}}}},
                                   {"payments", {{{"mode", "cash"}, {"amount", 12500}},
                                                 {{"mode", "credit"}, {"amount", 10000}}}}}}},
                       cashier);
  ok("cancel_bill", {{"id", sale["sale"]["id"]}, {"version", sale["sale"]["version"]}, {"reason", "Wrong price"}}, owner);
  // Read again because billing and cancelling happened since the last known version of the order.
  const json back = ok("rx_detail", {{"id", rx_id}}, cashier)["order"];
  ok("move_rx", {{"id", rx_id}, {"version", back["version"]}, {"to", "cancelled"}, {"reason", "Not needed"}}, cashier);

  // A stock-list import and its undo.
  const auto list = dir.path() / "stock.csv";
  // Two batches of one medicine and one of another, with batch numbers in mixed case. The column
  // numbers in settings count from 0 in the order of this header, so both must change together.
  rv::testing::write_bytes(list, rv::testing::as_bytes("Name,Company,Pack,GST,Batch,Expiry,MRP,Qty\n"
                                                        "Azee 500,Cipla,3's,12,a1,08/30,70.00,2\n"
                                                        "Azee 500,Cipla,3's,12,A2,09/30,70.00,1\n"
                                                        "Dolo 650,Micro Labs,10's,12,b1,08/30,35.00,3\n"));
  const json seen = ok("import_preview", {{"path", list.string()}}, owner);
  const json settings = {
      {"path", list.string()}, {"file_sha256", seen["file_sha256"]}, {"sheet", nullptr}, {"header_line", seen["header_line"]},
      {"columns", json::parse(R"([{"field":"name","column":0},{"field":"manufacturer","column":1},)"
                              R"({"field":"pack","column":2},{"field":"gst","column":3},{"field":"batch","column":4},)"
                              R"({"field":"expiry","column":5},{"field":"mrp","column":6},{"field":"qty","column":7}])")},
      {"date_order", "dmy"}, {"add_stock", true}, {"qty_in_units", false}, {"default_gst_bp", nullptr},
      {"default_hsn", ""}, {"source", "Old Soft"}};
  const json imported = ok("import_commit", {{"settings", settings}, {"leave_out_errors", true}}, owner);
  // Follows the commit directly, with nothing sold from the imported stock in between.
  ok("undo_import", {{"id", imported["import_id"]}}, owner);

  const std::string transcript = trail();
  const char* source_dir = std::getenv("RV_SOURCE_DIR");
  // Needed for a rewrite as well as for a comparison, since both use the path built from it.
  ASSERT_NE(source_dir, nullptr);
  const std::filesystem::path golden = std::filesystem::path(source_dir) / "tests/commands/write_trail.txt";
  // Any value switches this on, even 0 or an empty one, because just the variable's presence is
  // tested. The skip leaves the test here, so a rewriting run compares nothing.
  if (std::getenv("RV_UPDATE_GOLDEN")) {
    std::ofstream(golden, std::ios::binary) << transcript;
    GTEST_SKIP() << "rewrote " << golden;
  }
  // Binary here and in the write above, so line endings aren't translated on any platform.
  std::ifstream file(golden, std::ios::binary);
  ASSERT_TRUE(file) << golden;
  std::stringstream expected;
  expected << file.rdbuf();
  // Line by line, so a failure names the first row that changed.
  std::istringstream want(expected.str()), got(transcript);
  std::string want_line, got_line;
  // Counts from 1 to match the line numbers an editor shows for the stored file. The ASSERTs stop
  // at the first difference, as one missing row would make the lines after it differ too.
  for (int line = 1; std::getline(want, want_line); ++line) {
    ASSERT_TRUE(std::getline(got, got_line)) << "trail ends before line " << line;
    ASSERT_EQ(got_line, want_line) << "line " << line;
  }
  // The loop ends with the stored file, so extra rows at the end of the transcript are caught
  // here: with 300 stored lines and 301 in the transcript, the last one is reported.
  EXPECT_FALSE(std::getline(got, got_line)) << "trail goes on: " << got_line;
}

}  // namespace
}  // namespace rv
