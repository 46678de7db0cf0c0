// The stock-list import through the dispatcher: settings and rights, the plan, the commit with
// its profile, the history and the undo, on files each test writes.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/auth/password_hash.hpp"
#include "app/base/guards.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/meta.hpp"
#include "storage/users/user_store.hpp"
#include "test_support/command_client.hpp"
#include "test_support/spreadsheet_files.hpp"
#include "test_support/temp_dir.hpp"

namespace rv {
namespace {

using nlohmann::json;

// Three lines of one new medicine (batches B1, B1, B2), a known medicine, an expired batch, a
// total, a line without a name, a bad GST and a barcode that the shop already uses.
constexpr const char* kStockList =
    "Stock as on 31-03,,,,,,,,\n"
    "Name,Company,Pack,GST,Batch,Expiry,MRP,Qty,Barcode\n"
    "Dolo 650,Micro,10's,12,b1,08/30,35.00,2,\n"
    "Dolo 650,Micro,10's,12,B1,08/30,35.00,1,\n"
    "Dolo 650,Micro,10's,12,B2,09/30,35.00,1,\n"
    "Crocin,GSK,15's,12,C9,01/20,20,1,\n"
    "Grand Total,,,,,,,5,\n"
    ",GSK,,,,,,1,\n"
    "Azee,Cipla,,7,A1,01/30,70,1,\n"
    "Zinc,Abbott,,5,Z1,01/30,10,1,8900001\n";

// Matches the header of kStockList, with columns counted from 0. A test file must keep this column
// order or bring its own mapping. There is no sale column, which is why the plan notes that stock
// sells at MRP.
const json kColumns = json::parse(
    R"([{"field":"name","column":0},{"field":"manufacturer","column":1},{"field":"pack","column":2},)"
    R"({"field":"gst","column":3},{"field":"batch","column":4},{"field":"expiry","column":5},)"
    R"({"field":"mrp","column":6},{"field":"qty","column":7},{"field":"barcode","column":8}])");

// Starts each test with three accounts, a signed-in owner and no stock. The accounts go straight
// into the user store, without the setup command. A test writes a file, builds settings from its
// preview, then plans or commits with them; the settings carry the file's digest, so they hold
// only as long as the file stays unchanged.
class StockImportCommands : public ::testing::Test {
 protected:
  // A low hashing cost, since each test makes three accounts and signs in.
  static void SetUpTestSuite() { app::set_password_cost({8, 1, 1}); }
  // The cost belongs to the process and outlasts this suite, so the production value is put back.
  static void TearDownTestSuite() { app::set_password_cost(app::kProductionPasswordCost); }

  void SetUp() override {
    add_account("owner", domain::Role::Admin, {});
    add_account("chemist", domain::Role::Pharmacist, {});
    // A pharmacist with Store as an extra role, to show that an extra role gives the right to add
    // stock just as a main role would.
    add_account("chief", domain::Role::Pharmacist, {domain::Role::Store});
    owner = sign_in("owner");
  }
  // The slow hashing is done before the database is locked. The last field marks the Admin account
  // alone.
  void add_account(const std::string& username, domain::Role role, std::vector<domain::Role> extra) {
    auto hash = app::make_password_hash("password1");
    ASSERT_TRUE(hash.has_value());
    auto db = app::lock_db(client.app());
    ASSERT_TRUE(
        storage::insert_user(**db, client.app().identity,
                             storage::NewUser{username, username, role, std::move(extra), *hash,
                                              false, "", "", role == domain::Role::Admin}));
  }
  std::string sign_in(const std::string& username) {
    auto reply = client.call("login", {{"username", username}, {"password", "password1"}});
    EXPECT_TRUE(reply.ok) << reply.value.dump();
    return reply.value.value("token", "");
  }
  // Writes the text byte for byte into the test's directory. Using the same name again replaces
  // the content, which is how a test changes a file after its preview.
  std::string file(const std::string& name, std::string_view text) {
    const auto path = dir.path() / name;
    rv::testing::write_bytes(path, rv::testing::as_bytes(text));
    return path.string();
  }
  json preview(const std::string& path) {
    auto reply = client.call("import_preview", {{"token", owner}, {"path", path}});
    EXPECT_TRUE(reply.ok) << reply.value.dump();
    return reply.value;
  }
  // Settings for the file as its preview saw it.
  json settings(const std::string& path, bool add_stock = true) {
    // Each call makes a preview of its own, which matters to a test that counts log lines.
    const json seen = preview(path);
    // The header line and the digest come from the preview, not from the test. The source has
    // uneven spaces so that its tidied form, Old Soft, can be recognised later.
    return {{"path", path},           {"file_sha256", seen["file_sha256"]}, {"sheet", nullptr},
            {"header_line", seen["header_line"]}, {"columns", kColumns},   {"date_order", "dmy"},
            {"add_stock", add_stock}, {"qty_in_units", false},             {"default_gst_bp", nullptr},
            {"default_hsn", ""},      {"source", "  Old   Soft  "}};
  }
  // An empty token stands for the owner.
  rv::testing::CommandReply plan(const json& s, const std::string& token = "") {
    return client.call("import_plan", {{"token", token.empty() ? owner : token}, {"settings", s}});
  }
  // With leave_out set, lines with errors are dropped and the rest imported; without it, one such
  // line stops the commit.
  rv::testing::CommandReply commit(const json& s, bool leave_out) {
    return client.call("import_commit", {{"token", owner}, {"settings", s}, {"leave_out_errors", leave_out}});
  }
  // The pack size of 15 and the rate of 1200 agree with the Crocin line of kStockList, 15's at 12.
  // Returns the new id, or an empty string on failure.
  std::string add_medicine(const std::string& name, const std::string& maker, const std::string& barcode) {
    const json input = {{"name", name},       {"manufacturer", maker}, {"salt", ""},
                        {"category", ""},     {"product_type", ""},    {"storage", ""},
                        {"schedule", "none"}, {"pack_unit", ""},       {"pack_label", ""},
                        {"pack_size", 15},    {"loose_unit", ""},      {"sell_loose", false},
                        {"hsn", ""},          {"gst_rate_bp", 1200},   {"barcode", barcode},
                        {"sku", ""},          {"rack", ""},            {"reorder_units", 0}};
    auto reply = client.call("save_medicine", {{"token", owner}, {"id", nullptr}, {"input", input}});
    EXPECT_TRUE(reply.ok) << reply.value.dump();
    return reply.ok ? reply.value.get<std::string>() : "";
  }
  // A failed query gives -1, so it cannot pass for a count of zero. The database is held only
  // while the query runs.
  std::int64_t count(const std::string& sql) {
    auto db = app::lock_db(client.app());
    return (*db)->query_int(sql).value_or(-1);
  }

  // Declared before the client, which is built from its path and must be destroyed before the
  // directory goes.
  rv::testing::TempDir dir;
  rv::testing::CommandClient client{dir.path()};
  std::string owner;
};

TEST_F(StockImportCommands, SettingsAndRightsAreCheckedBeforeThePlan) {
  const std::string path = file("stock.csv", kStockList);
  const json base = settings(path);
  // The first case also maps mrp twice, so the missing name is reported ahead of the repeated
  // field. Missing stock columns are listed as quantity, batch number, expiry, whatever order the
  // file has. A default rate of 1250 is hundredths of a percent and reads as 12.5%.
  struct Case {
    const char* name;
    json change;
    std::string message;
  } cases[] = {
      {"no name column", {{"columns", json::parse(R"([{"field":"mrp","column":6},{"field":"mrp","column":7}])")}},
       "Choose which column holds the medicine name"},
      {"a field twice", {{"columns", json::parse(R"([{"field":"name","column":0},{"field":"mrp","column":6},{"field":"mrp","column":7}])")}},
       "Each field can come from one column only"},
      {"stock columns missing", {{"columns", json::parse(R"([{"field":"name","column":0},{"field":"mrp","column":6}])")}},
       "To add stock, also choose the quantity, batch number, expiry columns"},
      {"one stock column missing", {{"columns", json::parse(R"([{"field":"name","column":0},{"field":"qty","column":7},{"field":"expiry","column":5},{"field":"mrp","column":6}])")}},
       "To add stock, also choose the batch number column"},
      {"default GST", {{"default_gst_bp", 1250}}, "GST 12.5% is not a valid rate"},
      {"default HSN", {{"default_hsn", "30041"}}, "HSN code must be 4, 6 or 8 digits"},
      {"upper-case digest", {{"file_sha256", [&] {
         // The digest is compared as text: the same digits in upper case count as a changed file.
         std::string upper = base["file_sha256"];
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return upper;
       }()}}, "The file changed after it was checked. Open it again."},
  };
  for (const Case& c : cases) {
    json s = base;
    // A case's columns replace the whole list of the base settings; the two lists are not merged.
    s.update(c.change);
    EXPECT_EQ(plan(s).message(), c.message) << c.name;
  }
  // With add_stock off, the name and the GST column are enough; quantity, batch, expiry and MRP
  // are no longer required.
  json list_only = base;
  list_only["add_stock"] = false;
  list_only["columns"] = json::parse(R"([{"field":"name","column":0},{"field":"gst","column":3}])");
  EXPECT_TRUE(plan(list_only).ok);

  const std::string forbidden =
      "Adding stock needs the Store role or Admin. Untick “add stock” to bring in the medicine list only.";
  const std::string chemist = sign_in("chemist");
  // The same pharmacist may plan the medicine list on its own, so it is the stock and not the
  // import that needs the right.
  EXPECT_EQ(plan(base, chemist).message(), forbidden);
  EXPECT_TRUE(plan(list_only, chemist).ok);
  EXPECT_TRUE(plan(base, sign_in("chief")).ok);
  // The right is checked before the import is looked up: this id does not exist, and only the
  // owner is told so.
  auto undo = client.call("undo_import", {{"token", chemist}, {"id", "0190a5d2-8c1e-7000-8000-0000000000ff"}});
  EXPECT_EQ(undo.message(), forbidden);
  EXPECT_EQ(client.call("undo_import", {{"token", owner}, {"id", "0190a5d2-8c1e-7000-8000-0000000000ff"}}).message(),
            "No such import");

  // The base settings still hold the digest of the shorter file, so the plan must refuse them.
  file("stock.csv", std::string(kStockList) + "Vicks,P&G,,12,V1,01/30,40,1,\n");
  EXPECT_EQ(plan(base).message(), "The file changed after it was checked. Open it again.");
}

TEST_F(StockImportCommands, PlanCountsEachLine) {
  // Crocin makes one line of the list a known medicine, and Vitamin takes the barcode that the
  // Zinc line brings.
  add_medicine("Crocin", "GSK", "");
  add_medicine("Vitamin", "Any", "8900001");
  auto reply = plan(settings(file("stock.csv", kStockList)));
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  const json& p = reply.value;
  EXPECT_EQ(p["data_rows"], 8);
  EXPECT_EQ(p["new_medicines"], 1);       // Dolo; Azee and Zinc are errors
  EXPECT_EQ(p["existing_medicines"], 1);  // Crocin
  EXPECT_EQ(p["batches"], 3);             // B1 (merged), B2, C9
  // Dolo has 2 + 1 + 1 strips of 10, which is 40 tablets, and Crocin one pack of 15. Lines with
  // errors add nothing.
  EXPECT_EQ(p["units"], 40 + 15);
  EXPECT_EQ(p["value_mrp"], 14000 + 2000);  // 40 tablets of 3,500 a strip of 10; one pack of 2,000
  EXPECT_EQ(p["expired_batches"], 1);
  EXPECT_EQ(p["errors"], 2);
  EXPECT_EQ(p["warnings"], 2);
  EXPECT_EQ(p["skipped"], 2);
  // Two errors, two warnings and two skipped lines, each with one issue.
  EXPECT_EQ(p["issues_total"], 6);
  EXPECT_EQ(p["notes"], json({"No selling-price column: stock is sold at MRP."}));
  const json issues = json::parse(R"([
    {"line":4,"level":"warning","name":"Dolo 650","message":"Batch B1 appears again — quantities added together"},
    {"line":6,"level":"warning","name":"Crocin","message":"Batch C9 expired 01/20 — imported so it can be returned or written off"},
    {"line":7,"level":"skipped","name":"Grand Total","message":"Total line"},
    {"line":8,"level":"skipped","name":"","message":"No medicine name on this line"},
    {"line":9,"level":"error","name":"Azee","message":"GST 7% is not a valid rate"},
    {"line":10,"level":"error","name":"Zinc","message":"Barcode 8900001 is already on another medicine"}])");
  EXPECT_EQ(p["issues"], issues);
}

// The common export: a title line without commas, a blank line, then the table. The title
// stays one cell, the header on line 3 splits and its columns are guessed.
TEST_F(StockImportCommands, ATitleLineAboveTheTableDoesNotMakeItOneColumn) {
  const std::string path = file("statement.csv",
                                "STOCK STATEMENT AS ON 31-03-2025\n\n"
                                "Name,Company,Pack,GST,Batch,Expiry,MRP,Qty,Barcode\n"
                                "Dolo 650,Micro,10's,12,B1,08/30,35.00,2,\n");
  const json seen = preview(path);
  EXPECT_EQ(seen["header_line"], 3);
  EXPECT_EQ(seen["headers"][0], "Name");
  EXPECT_EQ(seen["headers"].size(), 9u) << seen.dump();
  EXPECT_EQ(seen["data_rows"], 1);
  // The table has the same columns as kStockList, so the usual mapping fits. Two strips of 10 give
  // 20 units.
  auto reply = plan(settings(path));
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  EXPECT_EQ(reply.value["new_medicines"], 1);
  EXPECT_EQ(reply.value["units"], 20);
}

TEST_F(StockImportCommands, ABarcodeTwiceInTheFileIsTheLaterLinesError) {
  // The first two lines are two batches of one medicine, so their shared barcode is no conflict.
  // The third is another medicine and becomes the error.
  const std::string path = file("stock.csv",
                                "Name,Company,Pack,GST,Batch,Expiry,MRP,Qty,Barcode\n"
                                "Dolo 650,Micro,10's,12,D1,08/30,35,1,8901\n"
                                "Dolo 650,Micro,10's,12,D2,08/30,35,1,8901\n"  // the same medicine
                                "Pan 40,Alkem,15's,12,P1,08/30,90,1,8901\n");
  auto reply = plan(settings(path));
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  EXPECT_EQ(reply.value["issues"], json::parse(R"([{"line":4,"level":"error","name":"Pan 40",)"
                                               R"("message":"Barcode 8901 is already on another medicine"}])"));
  // Leaves out Pan 40 alone; both Dolo batches go in under one medicine.
  auto done = commit(settings(path), true);
  ASSERT_TRUE(done.ok) << done.value.dump();
  EXPECT_EQ(done.value["new_medicines"], 1);
  EXPECT_EQ(done.value["batches"], 2);
  EXPECT_EQ(count("SELECT count(*) FROM medicines WHERE barcode = '8901'"), 1);
}

TEST_F(StockImportCommands, CommitThenUndo) {
  const std::string path = file("stock.csv", kStockList);
  const json s = settings(path);
  // This shop starts empty, so Crocin is new and Zinc's barcode is free. That leaves Azee's rate
  // as the only error, enough to stop a commit that does not leave errors out.
  EXPECT_EQ(commit(s, false).message(), "1 line need fixing first");  // Azee
  EXPECT_EQ(count("SELECT count(*) FROM imports"), 0);

  auto done = commit(s, true);
  ASSERT_TRUE(done.ok) << done.value.dump();
  // Dolo, Crocin and Zinc, with the batches B1, B2, C9 and Z1. The two B1 lines became one batch.
  EXPECT_EQ(done.value["new_medicines"], 3);
  EXPECT_EQ(done.value["batches"], 4);
  // Only the error counts as left out; the total line and the line without a name do not.
  EXPECT_EQ(done.value["left_out"], 1);
  const std::string id = done.value["import_id"];
  // One opening move for each batch, each pointing back to the import.
  EXPECT_EQ(count("SELECT count(*) FROM stock_moves WHERE kind = 'opening' AND ref_entity = 'imports'"), 4);
  // A second commit of the same file finds its batches already there and is refused, so stock is
  // not doubled.
  EXPECT_EQ(commit(s, true).message(), "Nothing new to import — everything in this file is already here");

  const json again = preview(path);
  // The file is recognised as imported before, and its settings are remembered under the tidied
  // source name.
  EXPECT_EQ(again["already_imported"]["id"], id);
  EXPECT_EQ(again["already_imported"]["source"], "Old Soft");
  EXPECT_EQ(again["remembered"], "Old Soft");
  // The empty code comes from the committed settings; a shop with no saved profile is offered 3004
  // instead.
  EXPECT_EQ(again["default_hsn"], "");
  auto listed = client.call("list_imports", {{"token", owner}});
  ASSERT_EQ(listed.value.size(), 1u);
  EXPECT_EQ(listed.value[0]["by_name"], "owner");
  EXPECT_EQ(listed.value[0]["undone_at"], nullptr);

  // A sale-like move on an imported batch blocks the undo and names the medicine.
  {
    // The lock lives in this block so that it is released before the next command needs the
    // database.
    auto db = app::lock_db(client.app());
    auto batch = (*db)->query_row("SELECT id FROM batches WHERE batch_no = 'B2'");
    ASSERT_TRUE(batch && *batch);
    const auto batch_id = *storage::parse_row_id((**batch).text(0));
    // One unit less in one batch is enough to block the undo of the whole import.
    ASSERT_TRUE(storage::apply_stock_move(**db, client.app().identity, batch_id,
                                          {"", -1, std::nullopt, storage::StockMoveKind::Adjust}));
  }
  EXPECT_EQ(client.call("undo_import", {{"token", owner}, {"id", id}}).message(),
            "Can't undo: stock from this import has been sold or adjusted since (Dolo 650). Correct "
            "those medicines by hand instead.");
}

TEST_F(StockImportCommands, UndoTakesEverythingBack) {
  const std::string path = file("stock.csv", kStockList);
  json s = settings(path);
  // Takes the selling price from the MRP column. One column may feed two fields; it is a field
  // given twice that is refused.
  s["columns"].push_back({{"field", "sale"}, {"column", 6}});
  auto done = commit(s, true);
  ASSERT_TRUE(done.ok) << done.value.dump();
  const std::string id = done.value["import_id"];

  // An open order naming a medicine the undo would remove keeps it back, until it is cancelled.
  auto supplier = client.call("save_supplier", {{"token", owner},
                                                {"input", {{"name", "Medplus"}, {"phone", "9847011122"}}},
                                                {"active", true},
                                                {"opening_due", nullptr}});
  ASSERT_TRUE(supplier.ok) << supplier.value.dump();
  std::string dolo;
  {
    // Held in a block of its own, so the database is free again for save_po.
    auto db = app::lock_db(client.app());
    auto row = (*db)->query_row("SELECT id FROM medicines WHERE name = 'Dolo 650'");
    ASSERT_TRUE(row && *row);
    dolo = (**row).text(0);
  }
  const json order = {{"request_id", storage::new_row_id().text()},
                      {"supplier_id", supplier.value["id"]},
                      {"lines", {{{"medicine_id", dolo}, {"qty", 4}, {"rate", nullptr}}}}};
  auto ordered = client.call("save_po", {{"token", owner}, {"id", nullptr}, {"input", order}});
  ASSERT_TRUE(ordered.ok) << ordered.value.dump();
  // The order holds the undo back although none of the imported stock has moved.
  EXPECT_EQ(client.call("undo_import", {{"token", owner}, {"id", id}}).message(),
            "Can't undo: open purchase orders still name medicines from this import (Dolo 650). "
            "Receive or close those orders first.");
  // The version comes from the answer to save_po, and cancel closes the order with nothing
  // received.
  ASSERT_TRUE(client.call("close_po", {{"token", owner},
                                       {"id", ordered.value["po"]["id"]},
                                       {"version", ordered.value["po"]["version"]},
                                       {"cancel", true},
                                       {"reason", "Not needed"}})
                  .ok);

  // An open stock count on one of its batches keeps the undo back.
  {
    auto db = app::lock_db(client.app());
    // The count is written directly in SQL. No status is given, so the row takes the table's
    // default, which the undo treats as open.
    ASSERT_TRUE((*db)->execute(
        "INSERT INTO stock_counts (id, org_id, branch_id, device_id, created_at, updated_at, count_no, "
        "fy, title, scope) VALUES ('c1', 'o', 'b', 'd', 0, 0, 'SC-1', '2026-27', 'All', 'all')"));
    // The batch and medicine ids are selected from the imported batch Z1. If that batch did not
    // exist, no line would be inserted and the undo would not be held back.
    ASSERT_TRUE((*db)->execute(
        "INSERT INTO stock_count_lines (id, org_id, branch_id, device_id, created_at, updated_at, "
        "count_id, batch_id, medicine_id, expected_units, counted_units, counted_at) SELECT 'l1', "
        "'o', 'b', 'd', 0, 0, 'c1', id, medicine_id, 1, 1, 0 FROM batches WHERE batch_no = 'Z1'"));
  }
  // The message names both medicine and batch, because a count holds batches.
  EXPECT_EQ(client.call("undo_import", {{"token", owner}, {"id", id}}).message(),
            "Can't undo: an open stock count holds batches from this import (Zinc Z1). Post or "
            "cancel that count first.");
  {
    auto db = app::lock_db(client.app());
    // A cancelled count no longer holds the batches, though its line is still in the table.
    ASSERT_TRUE((*db)->execute("UPDATE stock_counts SET status = 'cancelled'"));
  }

  auto undone = client.call("undo_import", {{"token", owner}, {"id", id}});
  ASSERT_TRUE(undone.ok) << undone.value.dump();
  EXPECT_EQ(undone.value, nullptr);
  // The rows are marked as deleted and not removed, so these counts look at deleted_at.
  EXPECT_EQ(count("SELECT count(*) FROM batches WHERE deleted_at IS NULL"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM medicines WHERE deleted_at IS NULL"), 0);
  // One move for each of the batches B1, B2, C9 and Z1: the stock is taken out by new entries
  // beside the opening ones.
  EXPECT_EQ(count("SELECT count(*) FROM stock_moves WHERE kind = 'adjust' AND reason = 'Import undone'"), 4);
  // A single row, so the refused attempts above were not audited as undone.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'stock.import_undone'"), 1);
  EXPECT_EQ(client.call("undo_import", {{"token", owner}, {"id", id}}).message(),
            "This import was already undone");
  // The import stays in the history with the time of its undo, while the preview below no longer
  // treats the file as already imported.
  EXPECT_NE(client.call("list_imports", {{"token", owner}}).value[0]["undone_at"], nullptr);
  EXPECT_EQ(preview(path)["already_imported"], nullptr);
}

TEST_F(StockImportCommands, AnUnreadableProfileListIsReplacedAndLogged) {
  std::vector<std::string> logged;
  // The hook refers to the local list, so it may be used only while this test body runs.
  client.app().log_line = [&](std::string_view line) { logged.emplace_back(line); };
  {
    auto db = app::lock_db(client.app());
    // An array that is never closed, so it cannot be parsed as JSON.
    ASSERT_TRUE(storage::meta_set(**db, "import_profiles", "[{\"signature\":1}"));
  }
  const std::string path = file("stock.csv", kStockList);
  const json seen = preview(path);
  // The broken list counts as no list: nothing is remembered, and the default code is offered.
  EXPECT_EQ(seen["remembered"], nullptr);
  EXPECT_EQ(seen["default_hsn"], "3004");
  // An assertion, because the next check reads the first line.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_TRUE(logged[0].starts_with("import: saved import profiles unreadable, ignored: ")) << logged[0];
  json s = settings(path, false);  // previews once more
  // With no source name, the profile is remembered under a general wording.
  s["source"] = "";
  ASSERT_TRUE(commit(s, true).ok);
  // One line each from the first preview, the preview inside settings and the commit, which reads
  // the old list before it replaces it.
  EXPECT_EQ(logged.size(), 3u);
  EXPECT_EQ(preview(path)["remembered"], "a previous import");
  EXPECT_EQ(logged.size(), 3u);  // the commit wrote a readable list
}

}  // namespace
}  // namespace rv
