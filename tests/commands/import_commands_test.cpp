// The supplier invoice file commands through the dispatcher, on files each test writes.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/base/guards.hpp"
#include "app/import/column_memory.hpp"
#include "storage/meta.hpp"
#include "test_support/shop_commands.hpp"
#include "test_support/spreadsheet_files.hpp"

namespace rv {
namespace {

using nlohmann::json;

// Besides filling supplier_id, this id is the tail of the settings keys that tests build by hand,
// such as `purchase_import_cols:` followed by the id. The commands save under those same keys, so
// both sides have to use one value.
constexpr const char* kSupplier = "0190a5d2-8c1e-7000-8000-000000000001";

// A distributor's bill as spreadsheets export it: title lines padded with separators, then the
// table with an untitled third column and a plain "Rate" column, ten items and a total.
constexpr const char* kBill =
    "Sri Balaji Pharma,,,,\n"
    "Invoice 1234,,,,\n"
    "Item Name,Qty,,Batch No,Rate\n"
    "Dolo 650,10,x,B1,12.50\n"
    "Crocin,5,,C2,20\n"
    "Pan 40,3,,P3,45\n"
    "Azee 500,2,,A4,70\n"
    "Allegra,6,,L5,18\n"
    "Shelcal,4,,S6,9\n"
    "Zinc,8,,Z7,3\n"
    "Benadryl,1,,B8,99\n"
    "Vicks,2,,V9,40\n"
    "Total,41,,,\n";

// Adds to the shared shop fixture a cashier, a way to put files on disk, builders for command
// arguments and direct access to the saved settings. Tests can therefore go through the dispatcher
// and still plant or inspect what it keeps.
class ImportCommands : public rv::testing::ShopCommandTest {
 protected:
  void SetUp() override {
    // A fatal failure inside the base SetUp returns from that function alone. The macro passes it
    // on, so add_staff is not run on a half-built shop.
    ASSERT_NO_FATAL_FAILURE(ShopCommandTest::SetUp());
    zed_id = add_staff("zed", "cashier", "Zed");
  }
  // The extension in the name matters: the preview command refuses a file by its extension, as the
  // bill.pdf case shows.
  std::string file(const std::string& name, std::string_view text) {
    const auto path = dir.path() / name;
    rv::testing::write_bytes(path, rv::testing::as_bytes(text));
    return path.string();
  }
  // Leaves out header_line and sheet, so the command has to find both by itself. Tests that want
  // to choose add the key to the returned object.
  json preview_args(const std::string& path) {
    return {{"token", owner}, {"supplier_id", kSupplier}, {"path", path}};
  }
  // A new medicine through save_medicine; its id.
  std::string add_medicine(const std::string& name, const std::string& maker,
                           const std::string& barcode = "") {
    // gst_rate_bp is in hundredths of a percent: 1200 is 12%.
    const json input = {{"name", name},         {"manufacturer", maker}, {"salt", ""},
                        {"category", ""},       {"product_type", ""},    {"storage", ""},
                        {"schedule", "none"},   {"pack_unit", ""},       {"pack_label", ""},
                        {"pack_size", 10},      {"loose_unit", ""},      {"sell_loose", false},
                        {"hsn", ""},            {"gst_rate_bp", 1200},   {"barcode", barcode},
                        {"sku", ""},            {"rack", ""},            {"reorder_units", 0}};
    auto reply = client.call("save_medicine", {{"token", owner}, {"id", nullptr}, {"input", input}});
    EXPECT_TRUE(reply.ok) << reply.value.dump();
    // ASSERT macros need a void function, so a failed save is recorded and an empty id returned
    // instead of converting an error value to a string, which would throw.
    return reply.ok ? reply.value.get<std::string>() : "";
  }
  // The settings that purchase_file_read takes for a previewed file.
  json read_args(const std::string& path, const json& columns, const std::string& order = "dmy") {
    // Runs a real preview first, because the read is refused unless file_sha256 matches the file.
    // Two effects follow: the header line is the one the preview found, and a test counting log
    // lines must count this preview's too.
    auto preview = client.call("purchase_file_preview", preview_args(path));
    EXPECT_TRUE(preview.ok) << preview.value.dump();
    return {{"token", owner},
            {"settings",
             {{"supplier_id", kSupplier}, {"path", path}, {"file_sha256", preview.value["file_sha256"]},
              {"sheet", nullptr}, {"header_line", preview.value["header_line"]}, {"columns", columns},
              {"date_order", order}}}};
  }
  std::string stored(const std::string& key) {
    auto db = app::lock_db(client.app());
    EXPECT_TRUE(db);
    auto value = storage::meta_get(**db, key);
    return value && *value ? **value : "<none>";
  }
  // Writes the text unchecked, past the commands, so a test can plant malformed or outdated
  // settings. The assertions leave this helper only; the calling test carries on.
  void store(const std::string& key, const std::string& value) {
    auto db = app::lock_db(client.app());
    ASSERT_TRUE(db);
    ASSERT_TRUE(storage::meta_set(**db, key, value));
  }

  std::string zed_id;  // a cashier, password "password1" still to be changed
};

// A supplier's bill with a title line without commas and a blank line above the table.
TEST_F(ImportCommands, ATitleLineAboveTheTableDoesNotMakeItOneColumn) {
  auto reply = client.call("purchase_file_preview",
                           preview_args(file("titled.csv", "TAX INVOICE\n\nItem Name,Qty,Batch No,Rate\nDolo 650,10,B1,12.50\n")));
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  EXPECT_EQ(reply.value["header_line"], 3);
  EXPECT_EQ(reply.value["headers"], json({"Item Name", "Qty", "Batch No", "Rate"}));
  EXPECT_EQ(reply.value["data_rows"], 1);
  EXPECT_EQ(reply.value["columns"].size(), 4u) << reply.value.dump();
}

TEST_F(ImportCommands, PreviewFindsTheHeaderAndGuessesTheColumns) {
  const std::string path = file("bill.csv", kBill);
  auto reply = client.call("purchase_file_preview", preview_args(path));
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  const json& p = reply.value;
  EXPECT_EQ(p["file_name"], "bill.csv");
  EXPECT_EQ(p["file_sha256"].get<std::string>().size(), 64u);
  EXPECT_EQ(p["sheets"], json::array());
  EXPECT_EQ(p["sheet"], "");
  EXPECT_EQ(p["header_line"], 3);
  // The untitled third column gets a name from its spreadsheet letter, so each column has
  // something to show and to choose by.
  EXPECT_EQ(p["headers"], json({"Item Name", "Qty", "Column C", "Batch No", "Rate"}));
  // The sample stops at eight rows although the bill has ten items.
  ASSERT_EQ(p["sample"].size(), 8u);
  EXPECT_EQ(p["sample"][0], json({"Dolo 650", "10", "x", "B1", "12.50"}));
  // Eleven lines follow the header; the total is left out of the count.
  EXPECT_EQ(p["data_rows"], 10);
  // The plain Rate column is taken as the cost, after the guessed columns.
  EXPECT_EQ(p["columns"], json::parse(R"([{"field":"name","column":0},{"field":"qty","column":1},)"
                                      R"({"field":"batch","column":3},{"field":"cost","column":4}])"));
  EXPECT_EQ(p["date_order"], "dmy");
  EXPECT_EQ(p["remembered"], false);

  // A chosen header line above the table: every row below it counts.
  auto chosen = client.call("purchase_file_preview", [&] {
    json args = preview_args(path);
    args["header_line"] = 1;
    return args;
  }());
  ASSERT_TRUE(chosen.ok);
  EXPECT_EQ(chosen.value["header_line"], 1);
  EXPECT_EQ(chosen.value["data_rows"], 12);
  EXPECT_EQ(chosen.value["headers"], json({"Sri Balaji Pharma", "Column B", "Column C", "Column D",
                                           "Column E"}));
}

TEST_F(ImportCommands, PreviewOffersTheSavedColumnsOnlyForTheSameHeader) {
  const std::string path = file("bill.csv", kBill);
  // The signature is the header in lower case without spaces, joined with bars, and the untitled
  // column takes part under its generated name. The saved choices differ from the guess in order,
  // in field and in date order, so the checks below can tell which of the two was used.
  store(std::string("purchase_import_cols:") + kSupplier,
        R"({"signature":"itemname|qty|columnc|batchno|rate","columns":[{"field":"qty","column":1},)"
        R"({"field":"name","column":0},{"field":"mrp","column":4}],"date_order":"mdy"})");
  auto reply = client.call("purchase_file_preview", preview_args(path));
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  EXPECT_EQ(reply.value["remembered"], true);
  EXPECT_EQ(reply.value["date_order"], "mdy");
  // The guess would have batch at this position, and cost rather than mrp for column 4.
  EXPECT_EQ(reply.value["columns"][2], json::parse(R"({"field":"mrp","column":4})"));

  // Another supplier, or a changed title, starts from the guess.
  json other = preview_args(path);
  // Saved columns are kept per supplier, so the same file under another id finds none.
  other["supplier_id"] = "0190a5d2-8c1e-7000-8000-000000000002";
  EXPECT_EQ(client.call("purchase_file_preview", other).value["remembered"], false);
  // Swaps the eight characters of "Batch No" for "Lot", which changes one part of the signature
  // while the layout of the table stays the same.
  const std::string changed = file("changed.csv", std::string(kBill).replace(
                                                      std::string(kBill).find("Batch No"), 8, "Lot"));
  EXPECT_EQ(client.call("purchase_file_preview", preview_args(changed)).value["remembered"], false);

}

TEST_F(ImportCommands, PreviewRefusals) {
  const std::string path = file("bill.csv", kBill);
  const std::string zed = sign_in("zed", "password1");
  // The password given by the fixture still has to be changed. Doing that first makes the refusal
  // below one about the cashier's permissions, not about the pending change.
  ASSERT_TRUE(client.call("change_password", {{"token", zed}, {"old", "password1"}, {"new", "password2"}}).ok);
  json forbidden = preview_args(path);
  forbidden["token"] = zed;
  EXPECT_EQ(client.call("purchase_file_preview", forbidden).message(),
            "You don't have permission to do this");

  json far = preview_args(path);
  // The bill has 14 lines, so 99 lies past its end; that gets the same answer as an empty line.
  far["header_line"] = 99;
  EXPECT_EQ(client.call("purchase_file_preview", far).message(),
            "Line 99 is empty — choose the line with the column names");
  // Cells that are empty or hold just spaces do not make a row, so two lines of separators count
  // as an empty file.
  EXPECT_EQ(client.call("purchase_file_preview", preview_args(file("blank.csv", ",,\n , \n"))).message(),
            "That file has no rows");
  EXPECT_EQ(client.call("purchase_file_preview", preview_args((dir.path() / "gone.csv").string())).message(),
            "Couldn't open that file. It may have been moved, or is open in another program.");
  // The content is the same readable bill as before; the extension alone gets it refused.
  EXPECT_EQ(client.call("purchase_file_preview", preview_args(file("bill.pdf", kBill))).message(),
            "Choose a .csv, .xlsx or .xls file");
  json no_path = preview_args(path);
  // A missing key is caught while the arguments are decoded, so the message names the argument and
  // the command instead of advising the user.
  no_path.erase("path");
  EXPECT_EQ(client.call("purchase_file_preview", no_path).message(),
            "invalid args `path` for command `purchase_file_preview`: command purchase_file_preview "
            "missing required key path");
}

TEST_F(ImportCommands, PreviewOfAWorkbookNamesItsSheets) {
  rv::testing::XlsxParts parts;
  parts.shared_strings = {"Product", "Qty", "Dolo"};
  parts.sheets.push_back({"Cover", ""});
  // A cell with t="s" holds an index into shared_strings: 0 is Product, 1 is Qty, 2 is Dolo. B3
  // has no type and is the number 4 itself. The rows start at r="2", so the expected header line
  // is the sheet's own row number.
  parts.sheets.push_back(
      {"Items", R"(<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" t="s"><v>1</v></c></row>)"
                R"(<row r="3"><c r="A3" t="s"><v>2</v></c><c r="B3"><v>4</v></c></row>)"});
  const auto path = dir.path() / "bill.xlsx";
  rv::testing::write_bytes(path, rv::testing::make_xlsx(parts));
  auto reply = client.call("purchase_file_preview", preview_args(path.string()));
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  EXPECT_EQ(reply.value["sheets"], json({"Cover", "Items"}));
  // The first sheet is empty, so the preview settles on the one that has rows.
  EXPECT_EQ(reply.value["sheet"], "Items");
  EXPECT_EQ(reply.value["header_line"], 2);
  // Numeric cells reach the sample as text, the same form a .csv gives.
  EXPECT_EQ(reply.value["sample"], json::parse(R"([["Dolo","4"]])"));

  json cover = preview_args(path.string());
  // A sheet named by the caller is used as given, with no fallback to one that has rows.
  cover["sheet"] = "Cover";
  EXPECT_EQ(client.call("purchase_file_preview", cover).message(), "That file has no rows");
}

// A supplier file whose rows match by each rule in turn.
constexpr const char* kStockBill =
    "Item,Qty,Free,Rate,MRP,Disc,GST,Expiry,Batch,Mfr,Barcode\n"
    "Dolo 650,10,2,12.50,30,5%,12,08/27,b1x,,\n"
    "Crocin,5,,20,,,,,,GSK,\n"
    "Crocin,5,,,,,,,,,\n"
    "Pantop,1,abc,,,,6,13/27,,,890444\n"
    "Total,21,,,,,,,,,\n"
    ",3,,,,,,,,,\n";

// Maps the eleven columns of kStockBill by position, counted from zero. The tests also compare
// this array with the saved one, where the order of entries counts.
const json kStockColumns = json::parse(
    R"([{"field":"name","column":0},{"field":"qty","column":1},{"field":"free","column":2},)"
    R"({"field":"cost","column":3},{"field":"mrp","column":4},{"field":"discount","column":5},)"
    R"({"field":"gst","column":6},{"field":"expiry","column":7},{"field":"batch","column":8},)"
    R"({"field":"manufacturer","column":9},{"field":"barcode","column":10}])");

TEST_F(ImportCommands, ReadMatchesEachRowAndRemembersTheColumns) {
  const std::string dolo = add_medicine("Dolo 650", "Micro Labs", "890111");
  const std::string crocin_gsk = add_medicine("Crocin", "GSK");
  add_medicine("CROCIN", "Other Maker");  // the name alone is no longer one medicine
  const std::string pan = add_medicine("Pan 40", "Alkem", "890444");
  // Switching off needs the medicine's current version, which is 1 right after it is added. The
  // file calls this item "Pantop", so its barcode is the one thing that ties the row to Pan 40.
  ASSERT_TRUE(client.call("set_medicine_active", {{"token", owner}, {"id", pan}, {"version", 1}, {"active", false}}).ok);

  const std::string path = file("stock.csv", kStockBill);
  auto reply = client.call("purchase_file_read", read_args(path, kStockColumns));
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  const json& lines = reply.value["lines"];
  // The total row and the last row, which has a quantity but no item name, are skipped. That
  // leaves four of the six rows below the header.
  EXPECT_EQ(reply.value["skipped"], 2);
  ASSERT_EQ(lines.size(), 4u);

  const json& first = lines[0];
  EXPECT_EQ(first["line"], 2);
  EXPECT_EQ(first["item"], "Dolo 650");
  EXPECT_EQ(first["medicine"]["id"], dolo);  // the name alone
  // Batch numbers are put in upper case: b1x in the file.
  EXPECT_EQ(first["batch_no"], "B1X");
  // An expiry given as month and year stands for the last day of that month, so 08/27 becomes 31
  // August 2027.
  EXPECT_EQ(first["expiry"], "2027-08-31");
  // Money is held in hundredths: 30 becomes 3000, and the rate 12.50 becomes 1250.
  EXPECT_EQ(first["mrp"], 3000);
  EXPECT_EQ(first["qty"], 10);
  EXPECT_EQ(first["free"], 2);
  EXPECT_EQ(first["rate"], 1250);
  // Percentages become hundredths of a percent, with or without the sign: 5% gives 500, and the
  // GST of 12 gives 1200.
  EXPECT_EQ(first["discount_bp"], 500);
  EXPECT_EQ(first["gst_bp"], 1200);
  EXPECT_EQ(first["problems"], json::array());

  EXPECT_EQ(lines[1]["medicine"]["id"], crocin_gsk);  // the name with the maker
  // An empty cell is reported as null, which keeps "not given" apart from a zero.
  EXPECT_EQ(lines[1]["free"], nullptr);
  EXPECT_EQ(lines[2]["medicine"], nullptr);           // two medicines carry the name
  EXPECT_EQ(lines[3]["medicine"]["id"], pan);         // the barcode, switched off or not
  EXPECT_EQ(lines[3]["medicine"]["active"], false);
  // Bad cells do not drop the row; it keeps its match and lists a problem for each. The free
  // column shares the quantity wording. GST 6 is a readable number but is questioned as half a
  // rate, and 13/27 fails because there is no month 13.
  EXPECT_EQ(lines[3]["problems"],
            json({"Quantity “abc” is not a number",
                  "GST 6% looks like the CGST or SGST half — map the full GST rate",
                  "Expiry “13/27” is not a date"}));

  // The column choices are saved for the next file with the same header.
  const json saved = json::parse(stored(std::string("purchase_import_cols:") + kSupplier));
  EXPECT_EQ(saved["signature"], "item|qty|free|rate|mrp|disc|gst|expiry|batch|mfr|barcode");
  EXPECT_EQ(saved["columns"], kStockColumns);
  // The read did the saving: a preview of the same file now finds its signature under this
  // supplier.
  EXPECT_EQ(client.call("purchase_file_preview", preview_args(path)).value["remembered"], true);
}

TEST_F(ImportCommands, RememberedMatchesComeFirst) {
  const std::string dolo = add_medicine("Dolo 650", "Micro Labs");
  const std::string other = add_medicine("Crocin", "Other Maker");
  add_medicine("Crocin", "GSK");
  add_medicine("Pan 40", "Alkem", "890444");
  // Adding medicines records no matches, so what is found under this key later comes from the
  // command below.
  EXPECT_EQ(stored(std::string("purchase_import_alias:") + kSupplier), "<none>");

  // A match may be an object or a pair of item and medicine id. Item names are reduced before
  // saving: "PANTOP!" becomes pantop, while "--" has nothing left and is dropped without an error.
  auto remembered = client.call(
      "remember_purchase_matches",
      {{"token", owner},
       {"supplier_id", kSupplier},
       {"matches", {{{"item", "crocin"}, {"medicine_id", other}}, json::array({"PANTOP!", dolo}),
                    {{"item", "--"}, {"medicine_id", dolo}}}}});
  ASSERT_TRUE(remembered.ok) << remembered.value.dump();
  EXPECT_EQ(remembered.value, nullptr);
  const json memory = json::parse(stored(std::string("purchase_import_alias:") + kSupplier));
  // Two of the three matches sent are kept.
  EXPECT_EQ(memory.size(), 2u);
  EXPECT_EQ(memory["crocin"][0], other);
  EXPECT_EQ(memory["pantop"][0], dolo);

  auto reply = client.call("purchase_file_read", read_args(file("stock.csv", kStockBill), kStockColumns));
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  const json& lines = reply.value["lines"];
  // This row names GSK as the maker, which would otherwise lead to the other Crocin.
  EXPECT_EQ(lines[1]["medicine"]["id"], other);  // before the name with the maker
  EXPECT_EQ(lines[2]["medicine"]["id"], other);
  // The barcode on this row belongs to Pan 40, yet the remembered item name decides.
  EXPECT_EQ(lines[3]["medicine"]["id"], dolo);   // before the barcode

  // A remembered medicine switched off since is passed over.
  ASSERT_TRUE(client.call("set_medicine_active", {{"token", owner}, {"id", other}, {"version", 1}, {"active", false}}).ok);
  reply = client.call("purchase_file_read", read_args(file("stock.csv", kStockBill), kStockColumns));
  ASSERT_TRUE(reply.ok);
  // This row gives no maker. With one of the two Crocins switched off, the name alone is enough to
  // settle it, whereas two active ones would leave the row unmatched.
  EXPECT_EQ(reply.value["lines"][2]["medicine"]["manufacturer"], "GSK");  // the one active Crocin
}

TEST_F(ImportCommands, ReadAndRememberRefusals) {
  const std::string path = file("stock.csv", kStockBill);
  json args = read_args(path, kStockColumns);
  // Works on a copy of the valid arguments and overwrites just the settings given, so each refusal
  // has a single cause and the cases do not affect one another.
  const auto refused = [&](json settings_change, const std::string& want) {
    json changed = args;
    changed["settings"].update(settings_change);
    EXPECT_EQ(client.call("purchase_file_read", changed).message(), want) << settings_change.dump();
  };
  refused({{"columns", json::parse(R"([{"field":"qty","column":1}])")}},
          "Choose at least the item name and quantity columns");
  refused({{"columns", json::parse(R"([{"field":"name","column":0},{"field":"qty","column":1},)"
                                   R"({"field":"mrp","column":2},{"field":"mrp","column":4}])")}},
          "Each field can come from one column only");
  // Has the length of a real digest but differs from the one the preview returned for this file.
  refused({{"file_sha256", std::string(64, '0')}}, "The file changed after it was opened. Open it again.");
  // The file has seven lines, so taking the last as the header leaves nothing below it.
  refused({{"header_line", 7}},
          "No items found below the header line — check the item name and quantity columns");
  // Has to come before the array form below, since that read succeeds and saves its columns.
  EXPECT_EQ(stored(std::string("purchase_import_cols:") + kSupplier), "<none>");  // nothing saved

  json array_form = args;
  // Settings may also come as a plain array, where position replaces the key: supplier, path,
  // digest, sheet, header line, columns, date order.
  array_form["settings"] = json::array({kSupplier, path, args["settings"]["file_sha256"], nullptr, 1,
                                        kStockColumns, "dmy"});
  EXPECT_TRUE(client.call("purchase_file_read", array_form).ok);
  // Removes the last element, the date order. The array form has no optional tail, so six elements
  // are refused.
  array_form["settings"].erase(6);
  EXPECT_EQ(client.call("purchase_file_read", array_form).message(),
            "invalid args `settings` for command `purchase_file_read`: invalid length 6, expected "
            "struct PurchaseFileSettings with 7 elements");

  const std::string dolo = add_medicine("Dolo 650", "Micro Labs");
  const json one = {{"token", owner}, {"supplier_id", kSupplier},
                    {"matches", {{{"item", "Dolo"}, {"medicine_id", dolo}}}}};
  ASSERT_TRUE(client.call("remember_purchase_matches", one).ok);
  // Taken after one successful save, so the comparison below is against real content and not
  // against an absent key.
  const std::string before = stored(std::string("purchase_import_alias:") + kSupplier);
  json unknown = one;
  // A well-formed id that belongs to no medicine, so it gets past parsing and fails at the lookup.
  // The "nope" case further down fails at the parsing.
  unknown["matches"].push_back({{"item", "Zinc"}, {"medicine_id", "0190a5d2-8c1e-7000-8000-0000000000ff"}});
  auto missing = client.call("remember_purchase_matches", unknown);
  EXPECT_EQ(missing.code(), "not_found");
  EXPECT_EQ(missing.message(), "medicine not found");
  json many = one;
  many["matches"] = json::array();
  // The same pair is repeated 301 times, so the limit applies to the entries sent, not to distinct
  // items.
  for (int i = 0; i < 301; ++i) many["matches"].push_back({{"item", "x"}, {"medicine_id", dolo}});
  EXPECT_EQ(client.call("remember_purchase_matches", many).message(), "Too many matches at once");
  // Neither refused call changed the saved text, so the valid pair sent along with the unknown
  // medicine did not bring Zinc in either.
  EXPECT_EQ(stored(std::string("purchase_import_alias:") + kSupplier), before);
  json bad_id = one;
  bad_id["matches"][0]["medicine_id"] = "nope";
  EXPECT_NE(client.call("remember_purchase_matches", bad_id).message().find("UUID parsing failed"),
            std::string::npos);
}

TEST_F(ImportCommands, UnreadableSavedColumnsAndMatchesArePassedOverLoggedAndWrittenAnew) {
  std::vector<std::string> logged;
  // Collects the app's log lines in order, so the test can check both what was reported and how
  // often.
  client.app().log_line = [&](std::string_view line) { logged.emplace_back(line); };
  const std::string cols = std::string("purchase_import_cols:") + kSupplier;
  const std::string alias = std::string("purchase_import_alias:") + kSupplier;
  // This is valid JSON, but an empty column list counts as unreadable too. The matches below are
  // broken in the other way, as JSON cut off in the middle.
  store(cols, R"({"signature":"x","columns":[]})");
  store(alias, "[1");

  // Each file is read from the guess and the names alone, as if nothing were saved.
  const std::string bill = file("bill.csv", kBill);
  auto guessed = client.call("purchase_file_preview", preview_args(bill));
  ASSERT_TRUE(guessed.ok) << guessed.value.dump();
  EXPECT_EQ(guessed.value["remembered"], false);
  // One line, although both settings are broken: a preview looks at the saved columns and leaves
  // the matches alone.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_TRUE(logged[0].starts_with("import: saved purchase file columns unreadable, ignored: ")) << logged[0];

  const std::string dolo = add_medicine("Dolo 650", "Micro Labs");
  const std::string stock = file("stock.csv", kStockBill);
  auto read = client.call("purchase_file_read", read_args(stock, kStockColumns));
  ASSERT_TRUE(read.ok) << read.value.dump();
  // Without usable matches the row is still found by its name.
  EXPECT_EQ(read.value["lines"][0]["medicine"]["id"], dolo);
  ASSERT_EQ(logged.size(), 3u);  // the preview of read_args, then the matches
  EXPECT_TRUE(logged[2].starts_with("import: saved item matches unreadable, ignored: ")) << logged[2];
  EXPECT_EQ(json::parse(stored(cols))["columns"], kStockColumns);  // written anew by the read

  // Saving starts afresh when the old matches cannot be read, instead of failing on them.
  ASSERT_TRUE(client.call("remember_purchase_matches",
                          {{"token", owner}, {"supplier_id", kSupplier},
                           {"matches", {{{"item", "Pantop"}, {"medicine_id", dolo}}}}})
                  .ok);
  EXPECT_EQ(json::parse(stored(alias))["pantop"][0], dolo);
  // Drops what was logged so far, so the last check covers just the next preview and read.
  logged.clear();
  ASSERT_TRUE(client.call("purchase_file_read", read_args(stock, kStockColumns)).ok);
  // Both settings were rewritten in a readable form, so a full preview and read has nothing left
  // to report.
  EXPECT_EQ(logged, std::vector<std::string>{});
}

}  // namespace
}  // namespace rv
