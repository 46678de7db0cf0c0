// The GST reports and the GSTR-1 and GSTR-3B files for a month of a regular shop in Kerala
// (state 32): two registered buyers in other states (one bill at two rates, and a return),
// a walk-in bill, and two inter-state bills to an unregistered buyer on either side of the
// ₹1 lakh line. Figures worked out by hand from MRPs that include GST.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "app/reports/gst_returns.hpp"
#include "app/reports/reports_test_fixture.hpp"

namespace rv::app {
namespace {

using json = nlohmann::json;
using testing::row_text;
using testing::rows_text;
using testing::ReportsTest;

// Keeps a regular shop in state 32 and the sales of one month for the tests below. The month is
// built on request, so the test of an empty period can leave it out.
class GstReturnsTest : public ReportsTest {
 protected:
  // The base fixture is set up first, then its settings are changed and saved. Saving matters
  // because gst_return_json loads the settings itself and does not see settings_.
  void SetUp() override {
    ReportsTest::SetUp();
    settings_.gst_mode = GstMode::Regular;
    settings_.gstin = "32AAAAA0000A1Z5";
    settings_.state_code = "32";
    save_settings();
  }

  // A strip of ten at ₹100 before GST at `gst_bp`, HSN 3004.
  storage::RowId strip(std::string name, domain::BasisPoints gst_bp, domain::Paise mrp) {
    // The MRP includes GST: 11200 at 12 % is 10000 plus 1200, and 10500 at 5 % is 10000 plus 500.
    // The big pack's 1000000 does not divide evenly, which brings rounding into the expected
    // figures.
    storage::MedicineFields f = fields(std::move(name), "Micro Labs", 10);
    f.gst_rate_bp = gst_bp;
    f.hsn = "3004";
    const auto id = medicine(f);
    batch(id, "B-" + f.name, date_in_days(300), 500, mrp);
    return id;
  }

  // Buyers with a GSTIN are given no state, yet the tests expect 27 and 07 for them, the first two
  // digits of their GSTINs. The total is paid in cash and has to match the lines.
  SaleDetail sale_to(std::vector<BillLineInput> lines, domain::Paise total, std::string gstin, std::string state,
                     std::string name) {
    BillInput in = bill(std::move(lines), {cash(total)});
    in.party.customer_name = std::move(name);
    in.party.customer_gstin = std::move(gstin);
    in.party.customer_state = std::move(state);
    return sell(in, admin_);
  }

  // Quantities are in units of ten to a pack: 10 Dolo and 10 Azee are 11200 + 10500 = 21700 paise,
  // and 110 units of the big pack are 11 x 1000000, or ₹1,10,000. The 100 units of the last bill
  // come to ₹1,00,000 exactly, to test the edge of the limit.
  void build_month() {
    const auto dolo = strip("Dolo 650", 1200, 11200);
    const auto azee = strip("Azee 500", 500, 10500);
    const auto big = strip("Big pack", 1200, 1'000'000);
    b2b_maha_ = sale_to({line(dolo, 10), line(azee, 10)}, 21700, "27AAACR1234F1Z5", "", "Rao Pharma");
    b2b_delhi_ = sale_to({line(dolo, 10)}, 11200, "07AAACD1234F1Z5", "", "Delhi Meds");
    walk_in_ = sell(bill({line(dolo, 20)}, {cash(22400)}), admin_);
    large_ = sale_to({line(big, 110)}, 11'000'000, "", "27", "Hospital");
    line_ = sale_to({line(big, 100)}, 10'000'000, "", "27", "Clinic");
    credit_note_ = give_back(b2b_maha_.sale.id, {{0, 10, true}});
    // Bills and return are moved to fixed days in June 2024, so the expected texts do not depend
    // on the day of the run. The update below has no condition, as there is only one return.
    for (const auto* b : {&b2b_maha_, &b2b_delhi_, &walk_in_, &large_, &line_}) bill_on(b->sale.id, "2024-06-05");
    sql("UPDATE sale_returns SET return_date = '2024-06-20'");
  }

  // Runs the whole export and hands back the text of the file, or an empty text when none was
  // written. The process id in the directory name keeps parallel runs apart, and the upper-case
  // extension tests the check of the file name. The file is read before the directory is removed.
  std::string write(GstReturnKind form, std::string from, std::string to, AppResult<void>* result = nullptr) {
    const auto dir = std::filesystem::temp_directory_path() / ("rivano-gst-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "GSTR.JSON").string();
    auto done = gst_return_json(app(), admin_, {form, std::move(from), std::move(to), path});
    if (result) *result = done;
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);
    return text;
  }

  // Kept because the bill and note numbers are given out at the time of sale, and the tests
  // compare the file with them.
  SaleDetail b2b_maha_, b2b_delhi_, walk_in_, large_, line_;
  storage::SaleReturn credit_note_;
};

// Goes through the sections of one file in turn. The result of the export is passed out as well,
// so that a refusal can be shown by its message.
TEST_F(GstReturnsTest, Gstr1FileOfAMonth) {
  build_month();
  AppResult<void> done;
  const json doc = json::parse(write(GstReturnKind::Gstr1, "2024-06-01", "2024-06-30", &done));
  ASSERT_TRUE(done) << refusal(done);
  EXPECT_EQ(doc["fp"], "062024");
  EXPECT_EQ(doc["gstin"], "32AAAAA0000A1Z5");
  EXPECT_EQ(doc["version"], "GST3.2.1");

  // B2B in GSTIN order; the two-rate bill has items 1 (5 %) and 2 (12 %).
  const json& b2b = doc["b2b"];
  ASSERT_EQ(b2b.size(), 2u);
  EXPECT_EQ(b2b[0]["ctin"], "07AAACD1234F1Z5");
  EXPECT_EQ(b2b[1]["ctin"], "27AAACR1234F1Z5");
  const json& inv = b2b[1]["inv"][0];
  EXPECT_EQ(inv["inum"], b2b_maha_.sale.bill_no);
  EXPECT_EQ(inv["idt"], "05-06-2024");
  // The text is compared and not the number, because 217 and 217.0 are equal as JSON numbers and
  // only the text shows the decimal point.
  EXPECT_EQ(inv["val"].dump(), "217.0");
  EXPECT_EQ(inv["pos"], "27");
  // The buyer is in another state, so the tax is all IGST: 5 % and 12 % of ₹100 each.
  EXPECT_EQ(inv["itms"].dump(),
            R"([{"itm_det":{"camt":0.0,"csamt":0,"iamt":5.0,"rt":5,"samt":0.0,"txval":100.0},"num":1},)"
            R"({"itm_det":{"camt":0.0,"csamt":0,"iamt":12.0,"rt":12,"samt":0.0,"txval":100.0},"num":2}])");

  // Over ₹1 lakh to an unregistered buyer in another state: B2C large; exactly ₹1 lakh: B2C small.
  ASSERT_EQ(doc["b2cl"].size(), 1u);
  EXPECT_EQ(doc["b2cl"][0]["pos"], "27");
  EXPECT_EQ(doc["b2cl"][0]["inv"][0]["val"].dump(), "110000.0");
  // ₹1,00,000 with 12 % inside holds 100000 x 12 / 112 = 10714.29 of tax and 89285.71 before tax.
  // The walk-in bill of ₹224 is ₹200 plus 24, split evenly between CGST and SGST.
  EXPECT_EQ(doc["b2cs"].dump(),
            R"([{"camt":0.0,"csamt":0,"iamt":10714.29,"pos":"27","rt":12,"samt":0.0,"sply_ty":"INTER","txval":89285.71,"typ":"OE"},)"
            R"({"camt":12.0,"csamt":0,"iamt":0.0,"pos":"32","rt":12,"samt":12.0,"sply_ty":"INTRA","txval":200.0,"typ":"OE"}])");

  // The return of the registered buyer's Dolo strip is a credit note.
  ASSERT_EQ(doc["cdnr"].size(), 1u);
  const json& note = doc["cdnr"][0]["nt"][0];
  EXPECT_EQ(doc["cdnr"][0]["ctin"], "27AAACR1234F1Z5");
  EXPECT_EQ(note["nt_num"], credit_note_.return_no);
  EXPECT_EQ(note["nt_dt"], "20-06-2024");
  EXPECT_EQ(note["ntty"], "C");
  EXPECT_EQ(note["val"].dump(), "112.0");
  EXPECT_EQ(note["itms"][0]["itm_det"]["rt"], 12);

  // HSN: registered buyers' Dolo is 20 tablets sold less 10 back.
  EXPECT_EQ(doc["hsn"]["hsn_b2b"].dump(),
            R"([{"camt":0.0,"csamt":0,"desc":"Azee 500","hsn_sc":"3004","iamt":5.0,"num":1,"qty":10,"rt":5,"samt":0.0,"txval":100.0,"uqc":"NOS"},)"
            R"({"camt":0.0,"csamt":0,"desc":"Dolo 650","hsn_sc":"3004","iamt":12.0,"num":2,"qty":10,"rt":12,"samt":0.0,"txval":100.0,"uqc":"NOS"}])");
  // Walk-in Dolo and the two big pack bills share HSN 3004 and the 12 % rate, so they fall into
  // one row although the medicines differ.
  EXPECT_EQ(doc["hsn"]["hsn_b2c"].size(), 1u);
  // No medicine here has a zero rate, so the section is left out.
  EXPECT_FALSE(doc.contains("nil"));
  // Five bills in one unbroken range, then a single credit note whose range starts and ends with
  // the same number.
  EXPECT_EQ(doc["doc_issue"]["doc_det"].dump(),
            R"([{"doc_num":1,"doc_typ":"Invoices for outward supply","docs":[{"cancel":0,"from":")" +
                b2b_maha_.sale.bill_no + R"(","net_issue":5,"num":1,"to":")" + line_.sale.bill_no +
                R"(","totnum":5}]},{"doc_num":5,"doc_typ":"Credit Note","docs":[{"cancel":0,"from":")" +
                credit_note_.return_no + R"(","net_issue":1,"num":1,"to":")" + credit_note_.return_no +
                R"(","totnum":1}]}])");
  // Only the start is compared, since the time that follows changes with each run.
  EXPECT_EQ(last_audit("reports.gst_json").substr(0, 6), R"({"at":)");
}

TEST_F(GstReturnsTest, TheReportsAgreeWithTheFile) {
  build_month();
  const auto june = range("2024-06-01", "2024-06-30");
  auto b2b = report("gstr1_b2b", june);
  // Two bills but three rows, as the bill at 5 % and 12 % takes one row for each rate.
  EXPECT_EQ(b2b.rows.size(), 3u);
  // Reports count in paise: taxable 3 x 10000, IGST 500 + 1200 + 1200. The mark ~ stands for a
  // column without a total, the document value among them.
  EXPECT_EQ(row_text(b2b.totals), "~|~|~|~|~|~|~|~|30000|2900|0|0");
  EXPECT_EQ(cell_text(b2b.rows[2][6]), "07-Delhi");
  auto b2cs = rows_text(report("gstr1_b2cs", june));
  EXPECT_EQ(b2cs, (std::vector<std::string>{"Inter-state|27-Maharashtra|1200|8928571|1071429|0|0",
                                            "Intra-state|32-Kerala|1200|20000|0|1200|1200"}));
  auto docs = rows_text(report("gstr1_docs", june));
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_TRUE(docs[0].ends_with("|5|0|5")) << docs[0];
  auto summary = rows_text(report("gstr3b", june));
  // 20000 + 10000 + 20000 + 9821429 + 8928571 - 10000 taxable; IGST 1700 + 1200 + 1178571 +
  // 1071429 - 1200.
  EXPECT_EQ(summary[0], "3.1(a)|Outward taxable supplies (net of returns)|18790000|2251700|1200|1200");
  // Nothing was purchased, so there is no credit to set off and the tax payable equals the outward
  // tax of the first row.
  EXPECT_EQ(summary[3], "6.1|Tax payable after ITC (negative = carried forward)|0|2251700|1200|1200");
}

// No sales are made, so the first part shows what each form writes for an empty period. The second
// part gives each check a request that only it should refuse.
TEST_F(GstReturnsTest, AnEmptyPeriodAndTheChecks) {
  const json gstr1 = json::parse(write(GstReturnKind::Gstr1, "2024-04-01", "2024-06-30"));
  EXPECT_EQ(gstr1.dump(), R"({"fp":"062024","gstin":"32AAAAA0000A1Z5","hash":"hash","version":"GST3.2.1"})");
  // May to July shows that three months need not start on a quarter of the year; the period is
  // named after July.
  const std::string text = write(GstReturnKind::Gstr3b, "2024-05-01", "2024-07-31");
  const json gstr3b = json::parse(text);
  EXPECT_EQ(gstr3b["ret_period"], "072024");
  // Computed zeros are written as 0.0 and fixed zeros as 0, which the three texts here tell apart.
  EXPECT_EQ(gstr3b["sup_details"]["osup_det"].dump(), R"({"camt":0.0,"csamt":0,"iamt":0.0,"samt":0.0,"txval":0.0})");
  EXPECT_EQ(gstr3b["itc_elg"]["itc_avl"][4].dump(), R"({"camt":0.0,"csamt":0,"iamt":0.0,"samt":0.0,"ty":"OTH"})");
  EXPECT_EQ(gstr3b["itc_elg"]["itc_avl"][0].dump(), R"({"camt":0,"csamt":0,"iamt":0,"samt":0,"ty":"IMPG"})");
  EXPECT_EQ(text.substr(0, 14), "{\n  \"gstin\": \"");
  EXPECT_NE(text.back(), '\n');

  const struct {
    const char* from;
    const char* to;
    const char* path;
    const char* message;
  } cases[] = {
      {"2024-04-01", "2024-06-30", "r.txt", "Save as a .json file"},
      {"2024-4-01", "2024-06-30", "r.json", "From date is not valid"},
      {"2024-04-01", "30-06-2024", "r.json", "To date is not valid"},
      {"2024-04-02", "2024-04-30", "r.json", "Choose one return period: a month (or a quarter), from its first day"},
      {"2024-04-01", "2024-07-01", "r.json", "Choose one return period: a month (or a quarter), from its first day"},
      {"2024-05-01", "2024-04-30", "r.json", "Choose one return period: a month (or a quarter), from its first day"},
  };
  // Each request is refused before anything is written, so there are no files to clean up.
  for (const auto& c : cases) {
    const std::string path = (std::filesystem::temp_directory_path() / c.path).string();
    EXPECT_EQ(refusal(gst_return_json(app(), admin_, {GstReturnKind::Gstr1, c.from, c.to, path})), c.message) << c.from;
  }
  settings_.gst_mode = GstMode::Composition;
  save_settings();
  // The dates "x" and "y" are not valid either, so this message proves that the registration is
  // checked before the dates.
  EXPECT_EQ(refusal(gst_return_json(app(), admin_, {GstReturnKind::Gstr3b, "x", "y", "/tmp/r.json"})),
            "GST returns need a regular GST registration and the shop's GSTIN in Shop settings");
}

// The texts are compared so that the number type counts: whole rupees keep their .0, whole rates
// have no decimal point, and a negative amount keeps its sign.
TEST(GstNumbers, RupeesAndRates) {
  EXPECT_EQ(rupee_amount(11800).dump(), "118.0");
  EXPECT_EQ(rupee_amount(12345).dump(), "123.45");
  EXPECT_EQ(rupee_amount(1050).dump(), "10.5");
  EXPECT_EQ(rupee_amount(-1050).dump(), "-10.5");
  EXPECT_EQ(rate_percent(1200).dump(), "12");
  EXPECT_EQ(rate_percent(250).dump(), "2.5");
}

}  // namespace
}  // namespace rv::app
