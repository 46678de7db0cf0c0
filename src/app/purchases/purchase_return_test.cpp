/*
 * Exercises debit notes from the quote through posting, listing and the credit mark, using the app
 * and database of the purchase fixture. Tests buy goods with a posted bill or put a batch straight
 * on the shelf, build a note from those lines, then price or post it and check both the answer and
 * the rows left in the tables. Amounts are small enough to work out by hand. Several helpers take
 * the database lock, so a test that holds it itself does so in an inner block that ends before the
 * next such helper.
 */
#include <gtest/gtest.h>

#include <functional>

#include <fmt/format.h>

#include "app/purchases/debit_note_credit.hpp"
#include "app/purchases/purchase_cancel.hpp"
#include "app/purchases/purchase_posting.hpp"
#include "app/purchases/purchase_return_pricing.hpp"
#include "app/purchases/purchase_return_records.hpp"
#include "app/purchases/purchase_test_fixture.hpp"
#include "storage/medicines/stock_ledger.hpp"

namespace rv::app {
namespace {

using testing::PurchaseTest;
// Gives each test a supplier and a medicine of 3 units a pack at 12 % GST; the small pack makes
// shares that don't divide evenly.
class PurchaseReturnTest : public PurchaseTest {
 protected:
  void SetUp() override {
    PurchaseTest::SetUp();
    seller = supplier("Medplus");
    dolo = medicine(gst_fields("Dolo 650", 3, 1200));
  }

  static storage::MedicineFields gst_fields(std::string name, std::int64_t pack_size, domain::BasisPoints gst) {
    storage::MedicineFields f = fields(std::move(name), "", pack_size);
    f.gst_rate_bp = gst;
    return f;
  }

  // A posted bill of one line; answers its detail.
  PurchaseDetail bought(const storage::Supplier& from, PurchaseLineInput line, std::string invoice = "inv-1") {
    // Posts through the real purchase path, so the bill has its batch, ledger entry and stock.
    // Tests that post more than one bill give the later ones their own invoice numbers.
    PurchaseInput in = bill_input(from.id, {std::move(line)});
    in.invoice_no = std::move(invoice);
    auto d = post_purchase(app(), actor_, PurchaseArgs{in});
    EXPECT_TRUE(d.has_value()) << refusal(d);
    return d ? *d : PurchaseDetail{};
  }

  // Only the bill line and the units are given; batch, rate and GST are taken from the bill when
  // the note is priced.
  static PReturnLineInput from_bill(const storage::PurchaseLine& line, std::int64_t units) {
    return {line.id, std::nullopt, units, std::nullopt, std::nullopt};
  }
  // The rate is per pack, and leaving out the GST uses the medicine's own rate.
  static PReturnLineInput from_shelf(const storage::RowId& batch_id, std::int64_t units,
                                     std::optional<domain::Paise> rate,
                                     std::optional<domain::BasisPoints> gst = std::nullopt) {
    return {std::nullopt, batch_id, units, rate, gst};
  }
  // Each call makes a new request id, so two calls with equal lines post two notes, while posting
  // one input twice is a repeated request.
  PReturnInput note_of(const storage::Supplier& to, std::vector<PReturnLineInput> lines,
                       std::string reason = "Expired") const {
    return {storage::new_row_id(), to.id, std::move(reason), "", std::move(lines)};
  }

  // Goes straight to the pricing under its own hold of the lock, so a test can choose the shop's
  // state without saving settings.
  AppResult<PurchaseReturnQuote> price(const PReturnInput& in, std::string_view shop_state = "") {
    auto db = lock_db(app());
    return price_purchase_return(**db, shop_state, in);
  }
  AppResult<PurchaseReturnDetail> post(const PReturnInput& in) {
    return post_purchase_return(app(), actor_, PReturnArgs{in});
  }
  PurchaseReturnDetail posted(const PReturnInput& in) {
    auto d = post(in);
    EXPECT_TRUE(d.has_value()) << refusal(d);
    return d ? *d : PurchaseReturnDetail{};
  }
  storage::PurchaseReturnPage list(storage::PReturnQuery q) {
    auto page = list_purchase_returns(app(), actor_, ListPurchaseReturnsArgs{std::move(q)});
    EXPECT_TRUE(page.has_value()) << refusal(page);
    return page ? *page : storage::PurchaseReturnPage{};
  }
  std::vector<storage::ReturnableLine> returnable(std::string q = "", std::string expiring_by = "") {
    auto rows = find_returnable_lines(app(), actor_, ReturnableLinesArgs{seller.id, std::move(q), std::move(expiring_by)});
    EXPECT_TRUE(rows.has_value()) << refusal(rows);
    return rows ? *rows : std::vector<storage::ReturnableLine>{};
  }
  // Saved for the sake of post_purchase, which is handed only the app; price gets the state as an
  // argument instead.
  void set_shop_state(std::string code) {
    auto settings = load_settings(app());
    ASSERT_TRUE(settings.has_value());
    settings->state_code = std::move(code);
    auto db = lock_db(app());
    ASSERT_TRUE(save_shop_settings(**db, *settings).has_value());
  }
  storage::Supplier supplier_in(std::string name, std::string state) {
    SaveSupplierArgs in;
    in.input.name = std::move(name);
    in.input.state_code = std::move(state);
    auto saved = save_supplier_checked(app(), actor_, in);
    EXPECT_TRUE(saved.has_value()) << refusal(saved);
    return saved ? *saved : storage::Supplier{};
  }
  // The expected number: the third note of the year ends in 000003.
  std::string dn_no(std::uint32_t n) const {
    return fmt::format("PHDN/{}/{:06}", domain::financial_year_label(today_), n);
  }

  storage::Supplier seller;
  storage::RowId dolo;
};

// One pack of 3 at ₹1.00 + 12 %: taxable 100, cgst = sgst = 6.
PurchaseLineInput one_pack(const storage::RowId& medicine_id) {
  PurchaseLineInput l;
  l.medicine_id = medicine_id;
  // Stored in capitals, so the refusals name this batch D-1.
  l.batch_no = "d-1";
  l.expiry = "12/30";
  l.mrp = 500;
  l.qty = 1;
  l.rate = 100;
  return l;
}

// Sends one bill line back a unit at a time, in three notes, to show that rounding neither loses
// nor adds a paisa.
TEST_F(PurchaseReturnTest, NotesOfOneBillLineAddUpToTheLineAndNoMoreCanGoBack) {
  const PurchaseDetail bill = bought(seller, one_pack(dolo));
  const storage::PurchaseLine& line = bill.lines.at(0);
  ASSERT_EQ(line.units, 3);
  domain::LineCalc sum;
  std::vector<domain::Paise> taxables;
  for (int i = 0; i < 3; ++i) {
    const PurchaseReturnDetail d = posted(note_of(seller, {from_bill(line, 1)}));
    const domain::LineCalc& c = d.lines.at(0).calc;
    taxables.push_back(c.taxable);
    sum = {sum.gross + c.gross, sum.discount + c.discount, sum.taxable + c.taxable, sum.cgst + c.cgst,
           sum.sgst + c.sgst, sum.igst + c.igst, sum.total + c.total};
    EXPECT_EQ(d.ret.dn_no, dn_no(static_cast<std::uint32_t>(i + 1)));
  }
  // The cumulative shares of 100 are 33, 67 and 100, so the middle note takes the extra paisa.
  EXPECT_EQ(taxables, (std::vector<domain::Paise>{33, 34, 33}));
  // Compares each part of the calc. Both taxes of 6 go back as 2 a note, so the totals are 37, 38
  // and 37, which make the line's 112.
  EXPECT_EQ(sum, line.calc);
  EXPECT_EQ(count(fmt::format("SELECT returned_units FROM purchase_lines WHERE id = '{}'", line.id.text())), 3);
  // Nothing is left on the bill (3 - 3 = 0), and that limit is checked before the batch's stock.
  EXPECT_EQ(refusal(price(note_of(seller, {from_bill(line, 1)}))),
            "Dolo 650 batch D-1: only 0 more can go back on that bill");
  // Goods went back, so the bill can no longer be cancelled.
  auto cancel = cancel_purchase_checked(app(), actor_, CancelPurchaseArgs{bill.purchase.id, bill.purchase.version, "typo"});
  EXPECT_EQ(refusal(cancel), "Some of Dolo 650 was already returned to the supplier");
}

// Follows one note that mixes a bill line and a shelf line through the stock, the ledger and the
// audit log, then posts it again.
TEST_F(PurchaseReturnTest, PostingTakesStockAndDebtAndAnswersTheSameNoteForARepeatedRequest) {
  PurchaseLineInput ten = one_pack(dolo);
  ten.qty = 10;  // 30 units, taxable 1000
  const PurchaseDetail bill = bought(seller, ten);
  // Stock with no bill behind it, which goes back below at a typed 300 a pack and 5 % GST instead
  // of the medicine's 12 %.
  const storage::RowId shelf = batch(dolo, "OLD-7", "2027-03-31", 9);
  // The stray spaces show that the cleaned reason is what reaches the note, the stock moves, the
  // ledger and the audit entry.
  PReturnInput in = note_of(seller, {from_bill(bill.lines[0], 6), from_shelf(shelf, 4, 300, 500)}, "  Near   expiry ");
  in.note = "carton 3";
  const PurchaseReturnDetail d = posted(in);

  EXPECT_EQ(d.ret.dn_no, dn_no(1));
  EXPECT_EQ(d.ret.return_date, today_text());
  EXPECT_EQ(d.ret.reason, "Near expiry");
  EXPECT_EQ(d.ret.note, "carton 3");
  EXPECT_EQ(d.ret.by_name, "Asha Rao");
  EXPECT_EQ(d.ret.items, 2);
  ASSERT_EQ(d.lines.size(), 2U);
  EXPECT_EQ(d.lines[0].purchase_id, bill.purchase.id);
  // 6 of 30 units is a fifth of the line: 1000 gives 200, and each tax of 60 gives 12.
  EXPECT_EQ(d.lines[0].calc, (domain::LineCalc{200, 0, 200, 12, 12, 0, 224}));
  // 4 units of a pack of 3 at ₹3.00: 400, + 5 % split in two.
  EXPECT_EQ(d.lines[1].purchase_line_id, std::nullopt);
  EXPECT_EQ(d.lines[1].calc, (domain::LineCalc{400, 0, 400, 10, 10, 0, 420}));
  // 224 from the bill line and 420 from the shelf line.
  EXPECT_EQ(d.ret.totals.grand_total, 644);
  EXPECT_EQ(d.ret.totals.round_off, 0);
  // The bill's batch goes from 30 to 24 units and the shelf batch from 9 to 5.
  EXPECT_EQ(read_batch(bill.lines[0].batch_id).qty_units, 24);
  EXPECT_EQ(read_batch(shelf).qty_units, 5);
  // The balance is what the shop owes: the bill raised it by its grand total and the note takes
  // 644 off.
  EXPECT_EQ(d.supplier.balance, bill.purchase.totals.grand_total - 644);
  // One stock move for each line, both pointing at the note.
  EXPECT_EQ(count("SELECT count(*) FROM stock_moves WHERE kind = 'purchase_return' AND "
                  "reason = 'Sent back to Medplus: Near expiry' AND ref_entity = 'purchase_returns'"),
            2);
  EXPECT_EQ(count("SELECT count(*) FROM supplier_ledger WHERE kind = 'return' AND amount = -644 AND "
                  "note = 'Near expiry' AND ref_entity = 'purchase_returns'"),
            1);
  // The doubled braces are fmt's escape for the braces of the JSON itself.
  EXPECT_EQ(last_audit("purchases.return"),
            fmt::format(R"({{"dn_no":"{}","lines":2,"reason":"Near expiry","total":644}})", dn_no(1)));
  EXPECT_EQ(count(fmt::format("SELECT count(*) FROM audit_log WHERE action = 'purchases.return' AND "
                              "entity = 'suppliers' AND entity_id = '{}'", seller.id.text())),
            1);

  // The same input carries the same request id. Both batches still hold enough for a second note
  // (24 and 5 units against 6 and 4), so it is the request lookup alone that prevents one.
  auto again = post(in);
  ASSERT_TRUE(again.has_value()) << refusal(again);
  EXPECT_EQ(again->ret.id, d.ret.id);
  EXPECT_EQ(count("SELECT count(*) FROM purchase_returns"), 1);
  EXPECT_EQ(read_batch(shelf).qty_units, 5);
}

// A rate of 0 is accepted, unlike a missing one, so free goods can go back.
TEST_F(PurchaseReturnTest, ANoteWorthNothingIsNumberedAndTakesStockButWritesNoLedgerRow) {
  const storage::RowId shelf = batch(dolo, "FREE-1", "2027-03-31", 6);
  const PurchaseReturnDetail d = posted(note_of(seller, {from_shelf(shelf, 6, 0)}));
  EXPECT_EQ(d.ret.dn_no, dn_no(1));
  EXPECT_EQ(d.ret.totals.grand_total, 0);
  EXPECT_EQ(read_batch(shelf).qty_units, 0);
  EXPECT_EQ(count("SELECT count(*) FROM supplier_ledger WHERE kind = 'return'"), 0);
}

// The cases are only priced, never posted, so one set of bills and one shelf batch serve them all
// without affecting each other.
TEST_F(PurchaseReturnTest, RefusesWhatCannotGoBack) {
  const storage::Supplier other = supplier("Apollo");
  const PurchaseDetail bill = bought(seller, one_pack(dolo));
  PurchaseLineInput theirs = one_pack(dolo);
  theirs.batch_no = "t-1";
  const PurchaseDetail other_bill = bought(other, theirs, "x-9");
  PurchaseLineInput gone = one_pack(dolo);
  gone.batch_no = "c-1";
  const PurchaseDetail cancelled = bought(seller, gone, "inv-2");
  // Leaves a bill line that can still be found but whose bill is no longer posted, which tells
  // this refusal apart from a missing line.
  ASSERT_TRUE(cancel_purchase_checked(app(), actor_, CancelPurchaseArgs{cancelled.purchase.id, cancelled.purchase.version, "typo"}));
  const storage::RowId shelf = batch(dolo, "OLD-1", "2027-03-31", 2);
  const storage::PurchaseLine& line = bill.lines[0];

  struct Case {
    std::string name;
    std::vector<PReturnLineInput> lines;
    std::string message;
  };
  // Some inputs break two rules and so fix the order of the checks: 301 shelf lines also overrun
  // the batch's 2 units, but the count is refused first. In the last case 2 units from the bill
  // and 2 from the shelf each fit a batch of 3, and only their sum of 4 doesn't.
  const Case cases[] = {
      {"no lines", {}, "Pick what is going back"},
      {"too many lines", std::vector<PReturnLineInput>(301, from_shelf(shelf, 1, 1)), "A debit note can have at most 300 items"},
      {"nothing going back", {from_bill(line, 0)}, "Quantity must be more than 0"},
      {"picked twice", {from_bill(line, 1), from_bill(line, 1)}, "The same bill item is picked twice"},
      {"no such bill line", {{storage::new_row_id(), std::nullopt, 1, std::nullopt, std::nullopt}}, "purchase line not found"},
      {"another supplier's bill", {from_bill(other_bill.lines[0], 1)}, "Dolo 650 didn't come on a live bill from Medplus"},
      {"a cancelled bill", {from_bill(cancelled.lines[0], 1)}, "Dolo 650 didn't come on a live bill from Medplus"},
      {"more than came", {from_bill(line, 4)}, "Dolo 650 batch D-1: only 3 more can go back on that bill"},
      {"shelf line without batch", {{std::nullopt, std::nullopt, 1, 100, std::nullopt}}, "Pick the batch going back"},
      {"shelf line without rate", {from_shelf(shelf, 1, std::nullopt)}, "Enter the rate for stock not bought on a bill here"},
      {"no such batch", {from_shelf(storage::new_row_id(), 1, 100)}, "batch not found"},
      {"odd GST", {from_shelf(shelf, 1, 100, 550)}, "invalid input: GST 5.5% is not a valid rate"},
      {"negative rate", {from_shelf(shelf, 1, -1)}, "invalid input: Rate can't be negative"},
      {"more than on the shelf", {from_shelf(shelf, 3, 100)}, "Dolo 650 batch OLD-1: only 2 on the shelf"},
      {"a bill line and a shelf line of one batch together",
       {from_bill(line, 2), from_shelf(line.batch_id, 2, 100)},
       "Dolo 650 batch D-1: only 3 on the shelf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal(price(note_of(seller, c.lines))), c.message) << c.name;
  }
  // One character over the limit of 200.
  PReturnInput long_reason = note_of(seller, {from_shelf(shelf, 1, 1)}, std::string(201, 'x'));
  EXPECT_EQ(refusal(price(long_reason)), "Reason is too long (max 200)");
  // The supplier is read before anything else, so the missing lines are not what gets refused.
  EXPECT_EQ(refusal(price({storage::new_row_id(), storage::new_row_id(), "x", "", {}})), "supplier not found");

  // A quote takes a blank reason; posting it does not, and leaves nothing behind.
  const PReturnInput blank = note_of(seller, {from_bill(line, 1)}, "   ");
  // refusal answers "<ok>" for a result that succeeded.
  EXPECT_EQ(refusal(price(blank)), "<ok>");
  EXPECT_EQ(refusal(post(blank)), "Give a reason for sending these back");
  EXPECT_EQ(count("SELECT count(*) FROM purchase_returns"), 0);
  // The reason is checked before the transaction starts, so not even a counter row is made.
  EXPECT_EQ(count("SELECT count(*) FROM counters WHERE scope LIKE 'debit:%'"), 0);
}

// Changes the stock between quote and write, which the shared lock rules out in a normal posting,
// to make the refusal come from inside the transaction.
TEST_F(PurchaseReturnTest, AStockMoveRefusedAtWritingLeavesNothingAndNoNumberUsed) {
  const PurchaseDetail bill = bought(seller, one_pack(dolo));
  const storage::RowId shelf = batch(dolo, "OLD-2", "2027-03-31", 4);
  // The order matters: the bill line's stock move succeeds first and the shelf line's fails after
  // it, so there is something to roll back.
  auto quote = price(note_of(seller, {from_bill(bill.lines[0], 2), from_shelf(shelf, 4, 100)}));
  ASSERT_TRUE(quote.has_value()) << refusal(quote);
  {
    auto db = lock_db(app());
    // Takes the shelf batch from 4 units to 3, one short of what the quote sends back.
    ASSERT_TRUE(storage::apply_stock_move(**db, app().identity, shelf,
                                          {"sold", -1, std::nullopt, storage::StockMoveKind::Adjust}));
    const PurchaseReturnPosting posting{domain::financial_year_label(today_), today_text(), "PH", storage::new_row_id()};
    EXPECT_EQ(refusal(write_purchase_return(**db, actor_, *quote, posting)), "Only 3 in stock in this batch");
  }
  EXPECT_EQ(count("SELECT count(*) FROM purchase_returns"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM purchase_return_lines"), 0);
  EXPECT_EQ(count("SELECT sum(returned_units) FROM purchase_lines"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM supplier_ledger WHERE kind = 'return'"), 0);
  // Back at 3, although the transaction had already taken 2 units out for the first line.
  EXPECT_EQ(read_batch(bill.lines[0].batch_id).qty_units, 3);
  // The next note gets number 1, so the number drawn by the failed write was given back.
  EXPECT_EQ(posted(note_of(seller, {from_bill(bill.lines[0], 1)})).ret.dn_no, dn_no(1));
}

// Makes an in-state and an out-of-state bill from one supplier by changing the shop's state
// between them, then prices notes that draw on either, both or neither.
TEST_F(PurchaseReturnTest, TheNoteSaysTheSupplyOfTheBillsItsLinesCameOn) {
  // A bill entered while the shop had no state code is in-state; the supplier is in another
  // state by the time the goods go back.
  set_shop_state("");
  const storage::Supplier far = supplier_in("Far Pharma", "29");
  const PurchaseDetail intra_bill = bought(far, one_pack(dolo));
  ASSERT_EQ(intra_bill.purchase.supply, domain::Supply::Intra);
  set_shop_state("27");
  PurchaseLineInput later = one_pack(dolo);
  later.batch_no = "e-1";
  // Shop 27 and supplier 29 now differ, so the same goods from the same supplier come on an
  // out-of-state bill.
  const PurchaseDetail inter_bill = bought(far, later, "inv-2");
  ASSERT_EQ(inter_bill.purchase.supply, domain::Supply::Inter);
  const storage::RowId shelf = batch(dolo, "OLD-3", "2027-03-31", 6);

  struct Case {
    std::string name;
    std::vector<PReturnLineInput> lines;
    domain::Supply supply;
    domain::LineCalc shelf_calc;  // of the last line, when it is a shelf line
  };
  // The shelf line is 3 units of a pack of 3 at 1000, so 1000 before tax, and its 12 % is 120 of
  // IGST or 60 each of CGST and SGST. The second case shows a bill outweighing the state codes: 27
  // and 29 differ, yet the shelf line is taxed as in-state.
  const Case cases[] = {
      {"shelf stock alone goes by the state codes", {from_shelf(shelf, 3, 1000, 1200)}, domain::Supply::Inter,
       {1000, 0, 1000, 0, 0, 120, 1120}},
      {"an in-state bill keeps the note in-state", {from_bill(intra_bill.lines[0], 1), from_shelf(shelf, 3, 1000, 1200)},
       domain::Supply::Intra, {1000, 0, 1000, 60, 60, 0, 1120}},
      {"an out-of-state bill", {from_bill(inter_bill.lines[0], 1), from_shelf(shelf, 3, 1000, 1200)},
       domain::Supply::Inter, {1000, 0, 1000, 0, 0, 120, 1120}},
  };
  for (const Case& c : cases) {
    auto quote = price(note_of(far, c.lines), "27");
    ASSERT_TRUE(quote.has_value()) << c.name << ": " << refusal(quote);
    EXPECT_EQ(quote->supply, c.supply) << c.name;
    EXPECT_EQ(quote->lines.back().calc, c.shelf_calc) << c.name;
  }
  // Neither supply could describe both lines, so the note is refused instead of one bill winning.
  EXPECT_EQ(refusal(price(note_of(far, {from_bill(intra_bill.lines[0], 1), from_bill(inter_bill.lines[0], 1)}), "27")),
            "Items from an in-state bill and an out-of-state bill can't go on one debit note — make one note for each");
  EXPECT_EQ(price(note_of(far, {from_shelf(shelf, 3, 1000)}), "")->supply, domain::Supply::Intra);
}

// Three notes are enough to tell the filters apart: two draw on one bill, the second with a shelf
// line as well, and the third goes to another supplier.
TEST_F(PurchaseReturnTest, ListsNotesByFilterWithCountAndAmountOfAllMatches) {
  PurchaseLineInput two = one_pack(dolo);
  two.qty = 2;
  const PurchaseDetail bill = bought(seller, two);
  const storage::Supplier other = supplier("Apollo");
  const storage::RowId shelf = batch(dolo, "OLD-4", "2027-03-31", 9);
  const PurchaseReturnDetail first = posted(note_of(seller, {from_bill(bill.lines[0], 3)}));
  const PurchaseReturnDetail second = posted(note_of(seller, {from_bill(bill.lines[0], 1), from_shelf(shelf, 3, 300)}));
  const PurchaseReturnDetail third = posted(note_of(other, {from_shelf(shelf, 3, 300)}));
  const domain::Paise all = first.ret.totals.grand_total + second.ret.totals.grand_total + third.ret.totals.grand_total;

  storage::PurchaseReturnPage page = list({});
  ASSERT_EQ(page.rows.size(), 1U);  // limit 0 counts as 1
  EXPECT_EQ(page.rows[0].id, third.ret.id);  // newest first
  // The count and the amount cover all three matches although the page holds one row.
  EXPECT_EQ(page.total, 3);
  EXPECT_EQ(page.amount, all);

  // A note is found by this filter as soon as one of its lines came on the bill.
  page = list({.purchase_id = bill.purchase.id, .limit = 1000});
  ASSERT_EQ(page.rows.size(), 2U);
  EXPECT_EQ(page.rows[0].id, second.ret.id);
  // Both lines are counted, including the shelf line that has nothing to do with the bill in the
  // filter.
  EXPECT_EQ(page.rows[0].items, 2);
  page = list({.supplier_id = other.id, .limit = 10});
  EXPECT_EQ(page.total, 1);
  // Both ends of the range are inclusive, so a range of one day finds that day's notes.
  EXPECT_EQ(list({.from = today_text(), .to = today_text(), .limit = 10}).total, 3);
  EXPECT_EQ(list({.from = date_in_days(1), .limit = 10}).total, 0);
  // Skipping 2 of 3 leaves a single row, fewer than the limit.
  EXPECT_EQ(list({.limit = 2, .offset = 2}).rows.size(), 1U);

  // The bill's own page lists the notes made from it.
  auto detail = purchase_detail(app(), actor_, PurchaseIdArgs{bill.purchase.id});
  ASSERT_TRUE(detail.has_value());
  EXPECT_EQ(detail->returns.size(), 2U);
  EXPECT_EQ(refusal(purchase_return_detail(app(), actor_, PurchaseReturnIdArgs{storage::new_row_id()})),
            "debit note not found");
}

// Follows the note's version as well as the mark: it is 1 after posting and goes up by one with
// each accepted change.
TEST_F(PurchaseReturnTest, CreditMarkIsSetRenewedAndTakenBackByVersion) {
  const storage::RowId shelf = batch(dolo, "OLD-5", "2027-03-31", 3);
  const PurchaseReturnDetail d = posted(note_of(seller, {from_shelf(shelf, 3, 300)}));
  const storage::RowId id = d.ret.id;
  // The version is the one the caller last saw; a change is accepted only while the note still has
  // it.
  auto mark = [&](std::int64_t version, bool credited, std::string ref) {
    return set_return_credit(app(), actor_, ReturnCreditArgs{id, version, credited, std::move(ref)});
  };
  const std::string row = fmt::format("FROM purchase_returns WHERE id = '{}'", id.text());

  // One character over the limit. The next call still succeeds with version 1, so a refusal
  // doesn't use up the version.
  EXPECT_EQ(refusal(mark(1, true, std::string(41, '9'))), "Credit note number is too long (max 40)");
  EXPECT_TRUE(mark(1, true, "  CN   88 ").has_value());
  EXPECT_EQ(count("SELECT count(*) " + row + " AND credit_at IS NOT NULL AND credit_ref = 'CN 88'"), 1);
  EXPECT_EQ(last_audit("purchases.return_credit"), fmt::format(R"({{"credit_ref":"CN 88","dn_no":"{}"}})", d.ret.dn_no));

  // The first mark moved the note to version 2, so a caller still holding 1 gets a Conflict and
  // must not undo what it hasn't seen.
  auto stale = mark(1, false, "");
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error().kind, ErrorKind::Conflict);
  // Marking a note that is already marked replaces the reference and needs no undo first.
  EXPECT_TRUE(mark(2, true, "CN 89").has_value());
  EXPECT_TRUE(mark(3, false, "").has_value());
  // Three accepted changes take the version from 1 to 4, and taking the mark back clears both its
  // time and its reference.
  EXPECT_EQ(count("SELECT count(*) " + row + " AND credit_at IS NULL AND credit_ref = '' AND version = 4"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'purchases.return_credit_undo'"), 1);
  EXPECT_EQ(refusal(set_return_credit(app(), actor_, ReturnCreditArgs{storage::new_row_id(), 1, true, ""})),
            "debit note not found");
  // Paperwork only: the money moved when the note was posted.
  EXPECT_EQ(load(seller.id).balance, -d.ret.totals.grand_total);
}

TEST_F(PurchaseReturnTest, ReturnableLinesAreWhatIsLeftOnTheShelfFromLiveBills) {
  PurchaseLineInput ten = one_pack(dolo);
  ten.qty = 10;
  // Contains % and _, the two wildcards of SQL LIKE, for the searches further down.
  ten.batch_no = "50%_OFF";
  const PurchaseDetail bill = bought(seller, ten);  // 30 units
  PurchaseLineInput sold_out = one_pack(dolo);
  sold_out.batch_no = "s-1";
  const PurchaseDetail gone = bought(seller, sold_out, "inv-2");
  PurchaseLineInput soon = one_pack(dolo);
  soon.batch_no = "n-1";
  // Builds the MM/YY form the expiry is typed in: two characters from position 5 of YYYY-MM-DD are
  // the month, two from position 2 the short year.
  soon.expiry = date_in_days(40).substr(5, 2) + "/" + date_in_days(40).substr(2, 2);
  bought(seller, soon, "inv-3");
  posted(note_of(seller, {from_bill(bill.lines[0], 4)}));
  {
    auto db = lock_db(app());
    // Leaves 30 - 4 - 23 = 3 units of the first batch. The next move empties the second, which
    // drops its bill line from the list although nothing on it went back.
    ASSERT_TRUE(storage::apply_stock_move(**db, app().identity, bill.lines[0].batch_id,
                                          {"sold", -23, std::nullopt, storage::StockMoveKind::Adjust}));
    ASSERT_TRUE(storage::apply_stock_move(**db, app().identity, gone.lines[0].batch_id,
                                          {"sold", -3, std::nullopt, storage::StockMoveKind::Adjust}));
  }

  std::vector<storage::ReturnableLine> rows = returnable();
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].batch_no, "N-1");  // soonest expiry first
  EXPECT_EQ(rows[1].batch_no, "50%_OFF");
  // The smaller of the two limits is what counts.
  EXPECT_EQ(rows[1].returnable, 3);  // 26 not yet back, 3 on the shelf
  EXPECT_EQ(rows[1].grn_no, bill.purchase.grn_no);
  EXPECT_EQ(rows[1].rate, 100);

  EXPECT_EQ(returnable("50%").size(), 1U);
  EXPECT_EQ(returnable("5_%").size(), 0U);  // wildcards match themselves only
  // The search also looks at the bill's invoice number.
  EXPECT_EQ(returnable("inv-3").size(), 1U);
  // Of the two lines left, only N-1 runs out within 90 days.
  EXPECT_EQ(returnable("", date_in_days(90)).size(), 1U);
  // 100 spaces are just within the limit and trim to no search at all; one more is refused because
  // the length is taken before trimming.
  EXPECT_EQ(returnable(std::string(100, ' ')).size(), 2U);
  EXPECT_EQ(refusal(find_returnable_lines(app(), actor_, ReturnableLinesArgs{seller.id, std::string(101, ' '), ""})),
            "Search text is too long");
}

TEST_F(PurchaseReturnTest, ReturnableLinesGoBySoonestExpiryThenNameThenNewestBillAtMost300) {
  auto line = [](const storage::RowId& medicine_id, std::string batch_no, std::string expiry) {
    PurchaseLineInput l = one_pack(medicine_id);
    l.batch_no = std::move(batch_no);
    l.expiry = std::move(expiry);
    return l;
  };
  // Named so that each sorting rule decides one place: the drops come last by name but run out
  // first, and the tab and the syrup share an expiry.
  const auto syrup = medicine(gst_fields("b syrup", 1, 1200));
  const auto tab = medicine(gst_fields("A tab", 1, 1200));
  const auto drops = medicine(gst_fields("C drops", 1, 1200));
  PurchaseInput older = bill_input(seller.id, {line(syrup, "S1", "12/30"), line(tab, "T1", "12/30"),
                                               line(drops, "D1", "06/30")});
  older.invoice_no = "inv-old";
  ASSERT_TRUE(post_purchase(app(), actor_, PurchaseArgs{older}).has_value());
  bought(seller, line(syrup, "S2", "12/30"), "inv-new");
  {
    auto db = lock_db(app());
    // Both bills were received today, so the older one is moved back a day to give the newest-bill
    // rule a difference to sort by.
    ASSERT_TRUE((*db)->execute("UPDATE purchases SET received_date = ?1 WHERE invoice_no = 'inv-old'",
                               date_in_days(-1)));
  }
  std::vector<std::string> batches;
  for (const storage::ReturnableLine& r : returnable()) batches.push_back(r.batch_no);
  // D1 leads by expiry, T1 comes before the syrup by name, and S2 before S1 because its bill is
  // newer.
  EXPECT_EQ(batches, (std::vector<std::string>{"D1", "T1", "S2", "S1"}));

  std::vector<PurchaseLineInput> many;
  // These expire a year after the latest of the four lines above. Together that makes 304 lines,
  // so a cap of 300 has to drop four of these.
  for (int i = 0; i < 300; ++i) many.push_back(line(dolo, fmt::format("M{:03}", i), "12/31"));
  PurchaseInput big = bill_input(seller.id, std::move(many));
  big.invoice_no = "inv-big";
  auto posted_big = post_purchase(app(), actor_, PurchaseArgs{big});
  ASSERT_TRUE(posted_big.has_value()) << refusal(posted_big);
  const std::vector<storage::ReturnableLine> capped = returnable();
  ASSERT_EQ(capped.size(), 300U);
  // Index 3 is the last of the four earlier lines, so all of them survived the cap.
  EXPECT_EQ(capped[3].batch_no, "S1") << "the soonest expiring come before the cap";
  EXPECT_TRUE(capped.back().batch_no.starts_with("M"));
}

}  // namespace
}  // namespace rv::app
