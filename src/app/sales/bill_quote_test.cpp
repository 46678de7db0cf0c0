/*
 * Runs the quote against a test database and covers stock picking, line problems, errors that end
 * the call, party and supply, the scheduled-drug rule, payments and the JSON answer. Each test
 * sets up its own records through the shared fixture and compares messages word for word, so
 * rewording one means changing it here too. In the expected texts a leading number is the input
 * line counted from 0, and "[warn]" marks a problem that doesn't block.
 */
#include "app/sales/bill_quote.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/sales/bill_test_fixture.hpp"
#include "domain/bill_rules.hpp"

namespace rv::app {
namespace {

using testing::BillTest;
class BillQuoteTest : public BillTest {};

TEST_F(BillQuoteTest, BatchesAreTakenEarliestExpiryFirstAndSharedByTheLines) {
  const auto dolo = tablets("Dolo 650");
  // Expired yesterday and sorts first by expiry, so it would be picked first if the date check
  // were lost.
  const auto old = batch(dolo, "OLD", date_in_days(-1), 7);
  const auto june = batch(dolo, "JUN", date_in_days(120), 10);
  const auto march = batch(dolo, "MAR", date_in_days(30), 10);
  const auto march_later = batch(dolo, "MAR2", date_in_days(30), 3);  // same expiry, made later

  // The first line's 15 units come as 10 from MAR, 3 from MAR2 and 2 from JUN. That leaves 8 in
  // JUN, so the second line, asking for 10, fails and adds no quote line.
  BillQuote q = quoted(bill({line(dolo, 15), line(dolo, 10)}), cashier_);
  ASSERT_EQ(q.lines.size(), 3u);
  EXPECT_EQ(q.lines[0].line.batch_id, march);
  EXPECT_EQ(q.lines[0].line.units, 10);
  EXPECT_EQ(q.lines[1].line.batch_id, march_later) << "equal expiries: the older batch first";
  EXPECT_EQ(q.lines[1].line.units, 3);
  EXPECT_EQ(q.lines[2].line.batch_id, june);
  EXPECT_EQ(q.lines[2].line.units, 2);
  for (const auto& l : q.lines) EXPECT_EQ(l.input, 0u);
  EXPECT_EQ(q.lines[0].rack, "A1");
  EXPECT_EQ(problems(q), std::vector<std::string>{
                             "1: Only 8 tablets of Dolo 650 in stock (7 tablets more on the shelf are expired)"})
      << "the second line sees what the first takes; the expired batch is never sold";
  (void)old;

  // A batch expiring today is still sold.
  const auto cetzine = tablets("Cetzine");
  batch(cetzine, "T", today(), 10);
  EXPECT_EQ(quoted(bill({line(cetzine, 10)}), cashier_).problems.size(), 0u);
  // One unit more than the batch holds. The 10 that are left are a full pack, so the message says
  // "1 strip" and not "10 tablets".
  EXPECT_EQ(problems(quoted(bill({line(cetzine, 11)}), cashier_)),
            std::vector<std::string>{"0: Only 1 strip of Cetzine in stock"});
  // Has no batch at all, so the message carries no note about expired stock.
  const auto empty = tablets("Empty");
  EXPECT_EQ(problems(quoted(bill({line(empty, 1)}), cashier_)),
            std::vector<std::string>{"0: Empty is out of stock"});
}

TEST_F(BillQuoteTest, EachLineGetsItsFirstProblemAndTheOthersAreStillQuoted) {
  const auto dolo = tablets("Dolo 650");
  const auto b1 = batch(dolo, "B1", date_in_days(60), 10);
  // A fixed date lets the expected text spell out 03/26; the test needs today to be later than
  // this.
  const auto expired = batch(dolo, "X1", "2026-03-31", 5);
  const auto whole = tablets("Crocin", domain::Schedule::None, /*sell_loose=*/false);
  batch(whole, "C1", date_in_days(60), 100);
  const auto off = tablets("Old syrup");
  batch(off, "S1", date_in_days(60), 100);
  {
    // The medicine is switched off directly in the table, and the inner scope ends the guard
    // before the quotes below are made.
    auto db = lock_db(app());
    ASSERT_TRUE((*db)->execute("UPDATE medicines SET active = 0 WHERE id = ?1", off.text()));
  }
  const auto other = tablets("Other");
  const auto other_batch = batch(other, "O1", date_in_days(60), 10);

  // Quantity and discount are each tried one step over their limit. Input 6 takes 6 of the 10
  // units in B1, so input 7, asking for 6 more, finds 4; input 10 then takes one of those, which
  // shows that the failed line held nothing back.
  BillQuote q = quoted(bill({line(dolo, 0), line(dolo, 1'000'001), line(dolo, 1, std::nullopt, 10001),
                             line(off, 1), line(whole, 25), line(whole, 20), line(dolo, 6, b1),
                             line(dolo, 6, b1), line(dolo, 1, other_batch), line(dolo, 1, expired),
                             line(dolo, 1, std::nullopt, 10000)}),
                        cashier_);
  EXPECT_EQ(problems(q), (std::vector<std::string>{
                             "0: Quantity must be more than 0",
                             "1: Quantity can't be more than 1,000,000 units",
                             "2: Discount can't be more than 100%",
                             "3: Old syrup is switched off in the medicine list",
                             "4: Crocin is sold in whole strips of 10 — loose selling is off for it",
                             "7: Only 4 tablets of Dolo 650 left in batch B1",
                             "8: The chosen batch of Dolo 650 has no stock left",
                             "9: Batch X1 of Dolo 650 expired 03/26 — use batch B1 (exp " +
                                 domain::format_expiry_mm_yy(date_in_days(60)) + ")",
                         }));
  // Inputs 5, 6 and 10 are the ones without a problem, and each fits in a single batch.
  ASSERT_EQ(q.lines.size(), 3u);
  EXPECT_EQ(q.lines[0].input, 5u);
  EXPECT_EQ(q.lines[1].input, 6u);
  EXPECT_EQ(q.lines[1].line.batch_id, b1);
  EXPECT_EQ(q.lines[2].input, 10u);
  EXPECT_EQ(q.lines[2].line.calc.total, 0) << "a full discount prices the line at 0";

  // No hint once the other batches' units are taken by earlier lines.
  const auto fresh = tablets("Fresh");
  const auto fresh_old = batch(fresh, "F0", "2026-03-31", 5);
  batch(fresh, "F1", "2099-06-30", 5);
  EXPECT_EQ(problems(quoted(bill({line(fresh, 1, fresh_old)}), cashier_)),
            std::vector<std::string>{"0: Batch F0 of Fresh expired 03/26 — use batch F1 (exp 06/99)"});
  // The first line uses up all 5 units of F1, so there is nothing left to suggest for the expired
  // batch.
  EXPECT_EQ(problems(quoted(bill({line(fresh, 5), line(fresh, 1, fresh_old)}), cashier_)),
            std::vector<std::string>{"1: Batch F0 of Fresh expired 03/26"});
}

TEST_F(BillQuoteTest, WholeQuoteFailures) {
  const auto dolo = tablets("Dolo 650");
  batch(dolo, "B1", date_in_days(60), 1000);
  // Both sides of the limit: 200 lines pass and 201 fail. The batch of 1000 is large enough that
  // stock plays no part.
  EXPECT_TRUE(quote(bill(std::vector<BillLineInput>(200, line(dolo, 1))), cashier_));
  EXPECT_EQ(refusal(quote(bill(std::vector<BillLineInput>(201, line(dolo, 1))), cashier_)),
            "A bill can have at most 200 lines");

  const auto saved = customer("Asha");
  const struct {
    const char* name;
    // Captureless lambdas convert to plain function pointers, which is why the saved customer's id
    // is passed in as an argument.
    void (*edit)(BillInput&, const storage::RowId&);
    const char* want;
  } cases[] = {
      {"long name, checked before the saved customer replaces it",
       [](BillInput& in, const storage::RowId& c) {
         in.party.customer_id = c;
         in.party.customer_name = std::string(121, 'a');
       },
       "Customer name is too long (max 120)"},
      {"long registration", [](BillInput& in, const storage::RowId&) { in.party.prescriber_reg = std::string(41, 'r'); },
       "Doctor's registration no. is too long (max 40)"},
      {"phone", [](BillInput& in, const storage::RowId&) { in.party.customer_phone = "12"; },
       "invalid input: Phone number doesn't look right — use the 10-digit number"},
      {"gstin", [](BillInput& in, const storage::RowId&) { in.party.customer_gstin = "32ABC"; },
       "Customer's GSTIN doesn't look right"},
      {"unknown customer", [](BillInput& in, const storage::RowId&) { in.party.customer_id = storage::new_row_id(); },
       "customer not found"},
      {"unknown prescriber",
       [](BillInput& in, const storage::RowId&) { in.party.prescriber_id = storage::new_row_id(); },
       "prescriber not found"},
      {"unknown medicine",
       [](BillInput& in, const storage::RowId&) { in.lines.push_back({storage::new_row_id(), std::nullopt, 1, 0}); },
       "medicine not found"},
  };
  for (const auto& c : cases) {
    // Every case edits a fresh empty bill, so the refusal comes from that one edit.
    BillInput in = bill({});
    c.edit(in, saved);
    EXPECT_EQ(refusal(quote(in, cashier_)), c.want) << c.name;
  }
}

TEST_F(BillQuoteTest, PartySupplyAndTitle) {
  // The saved customer replaces the typed five, blanks included; its state comes from its GSTIN.
  settings_.gst_mode = GstMode::Regular;
  const auto saved = customer("Hotel Red", 0, 0, "32ABCDE1234F1Z5", "");
  const auto doctor = prescriber("Dr Rao", "TC-123");
  BillInput in = bill({});
  in.party.customer_id = saved;
  in.party.customer_name = "typed";
  // If this typed state survived, the supply would be Inter; the Intra expected below shows that
  // the saved customer's state decided it.
  in.party.customer_state = "29";
  in.party.prescriber_id = doctor;
  in.party.prescriber_name = "typed doctor";
  // No saved record replaces the patient, so the typed name stays, with its outer spaces trimmed
  // and the inner run reduced to one.
  in.party.patient_name = "  Ravi   Kumar ";
  BillQuote s = quoted(in, cashier_);
  EXPECT_EQ(s.party.customer_name, "Hotel Red");
  EXPECT_EQ(s.party.customer_state, "32");
  EXPECT_EQ(s.supply, domain::Supply::Intra);
  EXPECT_EQ(s.party.customer_phone, "9847000001");
  EXPECT_EQ(s.party.prescriber_name, "Dr Rao");
  EXPECT_EQ(s.party.prescriber_reg, "TC-123");
  EXPECT_EQ(s.party.patient_name, "Ravi Kumar");
  EXPECT_EQ(s.missing_settings, std::vector<std::string>{"GSTIN"});

  // Only Regular mode looks at the state when choosing the supply. The last row shows that the
  // state is still filled from the GSTIN when no tax is charged.
  const struct {
    GstMode mode;
    const char* gstin;
    const char* state;
    domain::Supply supply;
    const char* state_after;
  } cases[] = {
      {GstMode::Regular, "32ABCDE1234F1Z5", "", domain::Supply::Intra, "32"},
      {GstMode::Regular, "", "29", domain::Supply::Inter, "29"},
      {GstMode::Regular, "", "", domain::Supply::Intra, ""},
      {GstMode::Composition, "", "29", domain::Supply::NoTax, "29"},
      {GstMode::Unregistered, "29ABCDE1234F1Z5", "", domain::Supply::NoTax, "29"},
  };
  for (const auto& c : cases) {
    settings_.gst_mode = c.mode;
    BillInput typed = bill({});
    typed.party.customer_gstin = c.gstin;
    typed.party.customer_state = c.state;
    BillQuote t = quoted(typed, cashier_);
    EXPECT_EQ(t.supply, c.supply) << c.gstin << c.state;
    EXPECT_EQ(t.party.customer_state, c.state_after) << c.gstin << c.state;
    // The title follows from the supply alone, so both taxed kinds share one title.
    EXPECT_EQ(t.title, c.supply == domain::Supply::NoTax ? "Bill of supply" : "Tax invoice");
  }

}

TEST_F(BillQuoteTest, ScheduledDrugsAskForThePrescription) {
  const auto h1 = tablets("Alprax", domain::Schedule::H1);
  batch(h1, "A1", date_in_days(60), 100);
  const std::string base =
      "Schedule H1 medicine on this bill — fill in the doctor's name, patient's name, patient's address";

  // The same bill is quoted for two users: the cashier can't override the rule and is blocked,
  // while the pharmacist gets a warning and is asked for a reason.
  BillQuote cashier = quoted(bill({line(h1, 10)}), cashier_);
  EXPECT_EQ(problems(cashier), std::vector<std::string>{base + " (only a pharmacist can go ahead without)"});
  EXPECT_FALSE(cashier.needs_schedule_reason);

  BillQuote pharmacist = quoted(bill({line(h1, 10)}), pharmacist_);
  EXPECT_EQ(problems(pharmacist), std::vector<std::string>{base + ", or give a reason to go ahead without [warn]"});
  EXPECT_TRUE(pharmacist.needs_schedule_reason);

  // Under this policy even the pharmacist is blocked, and the message no longer offers a way to go
  // ahead.
  settings_.schedule_policy = SchedulePolicy::Block;
  EXPECT_EQ(problems(quoted(bill({line(h1, 10)}), pharmacist_)), std::vector<std::string>{base});

  // Mixes the two sources on purpose: the customer's name stands in for the patient's, while the
  // address is the patient's own.
  BillInput filled = bill({line(h1, 10)});
  filled.party.prescriber_name = "Dr Rao";
  filled.party.customer_name = "Asha";
  filled.party.patient_address = "Kochi";
  EXPECT_TRUE(quoted(filled, cashier_).problems.empty());
}

TEST_F(BillQuoteTest, PaymentsAndKhata) {
  // With GST at 0 here and rounding off below, ten tablets come to exactly the strip price, so the
  // sums can be checked by hand.
  const auto dolo = tablets("Dolo 650", domain::Schedule::None, true, 0);
  batch(dolo, "B1", date_in_days(60), 100, 10050);  // ₹100.50 a strip
  settings_.round_off = false;

  // The first two payments are refused. The other two add up to 50 + 10050 = 10100 against a bill
  // of 10050, which leaves a due of -50.
  BillQuote q = quoted(bill({line(dolo, 10)},
                            {cash(0), cash(10'000'000'001), {domain::PaymentMode::Upi, 50, std::string(61, 'x')},
                             cash(10050)}),
                       cashier_);
  EXPECT_EQ(problems(q), (std::vector<std::string>{"A payment amount must be more than 0",
                                                   "A payment amount is too large", "Payment reference is too long",
                                                   "Payments are ₹0.50 more than the bill"}));
  EXPECT_EQ(q.paid, 10100) << "refused amounts are not counted; a long reference still is";
  EXPECT_EQ(q.due, -50);

  EXPECT_EQ(problems(quoted(bill({line(dolo, 10)}, {credit(10050)}), cashier_)),
            std::vector<std::string>{"Choose a saved customer to put the bill on khata"});

  // The credit is 30000 - 10050 = 19950 over the bill, and 80000 + 30000 = 110000 passes the limit
  // of 100000, so both problems appear, the overpayment first.
  BillInput over = bill({line(dolo, 10)}, {credit(30000)});
  over.party.customer_id = customer("Asha", 100000, 80000);
  BillQuote k = quoted(over, cashier_);
  EXPECT_EQ(problems(k), (std::vector<std::string>{"Payments are ₹199.50 more than the bill",
                                                   "Khata limit is ₹1000.00; this customer already owes ₹800.00"}));
  EXPECT_EQ(k.customer_balance, 80000);
  EXPECT_EQ(k.credit_limit, 100000);

  // A large balance with a limit of 0 raises no problem, because 0 stands for no limit.
  BillInput no_limit = bill({line(dolo, 10)}, {credit(10050)});
  no_limit.party.customer_id = customer("Ravi", 0, 5'000'000);
  BillQuote n = quoted(no_limit, cashier_);
  EXPECT_TRUE(n.problems.empty());
  EXPECT_EQ(n.credit_limit, std::nullopt);
  EXPECT_EQ(n.credit, 10050);
  EXPECT_EQ(n.due, 0);
}

TEST_F(BillQuoteTest, AnEmptyBillAndTheAnswer) {
  // With no lines and no payments, nothing is reported and every total stays at its default.
  BillQuote empty = quoted(bill({}), cashier_);
  EXPECT_TRUE(empty.lines.empty());
  EXPECT_TRUE(empty.problems.empty());
  EXPECT_EQ(empty.totals, domain::DocTotals{});
  EXPECT_EQ(empty.due, 0);
  EXPECT_EQ(empty.today, today());

  const auto dolo = tablets("Dolo 650");
  batch(dolo, "B1", date_in_days(60), 100, 10000, 7000);
  // Goes through quote_bill because that is where costs are withheld; the two calls differ only in
  // the user.
  auto as_cashier = quote_bill(app(), cashier_, {bill({line(dolo, 10)})});
  auto as_admin = quote_bill(app(), admin_, {bill({line(dolo, 10)})});
  ASSERT_TRUE(as_cashier && as_admin);
  EXPECT_EQ(as_cashier->lines[0].line.cost, std::nullopt);
  EXPECT_EQ(as_admin->lines[0].line.cost, 7000);

  std::string out;
  wire::write_result(out, *as_cashier);
  // The ordered type keeps the keys as they were written, so the comparison below fixes their
  // order as well as their names.
  auto json = nlohmann::ordered_json::parse(out);
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"lines", "totals", "supply", "title", "problems", "needs_schedule_reason",
                                            "paid", "credit", "due", "customer_balance", "credit_limit",
                                            "missing_settings", "today"}));
  EXPECT_EQ(json["lines"][0]["input"], 0);
  // A withheld cost is sent as null under its key rather than being left out.
  EXPECT_TRUE(json["lines"][0]["line"]["cost"].is_null());
  EXPECT_EQ(json["lines"][0]["rack"], "A1");
  EXPECT_EQ(json["problems"].dump(), "[]");
}

// The reads a quote makes on every keystroke go through their indexes.
TEST_F(BillQuoteTest, KeystrokeReadsUseIndexes) {
  // These statements are written out here, so a query changed in the stores has to be copied
  // across for this test to cover it.
  const char* reads[] = {
      "SELECT * FROM batches WHERE medicine_id = ?1 AND deleted_at IS NULL AND (?2 OR qty_units > 0) "
      "ORDER BY expiry, created_at",
      "SELECT coalesce(sum(amount), 0) FROM khata WHERE customer_id = ?1",
      "SELECT name, reg_no FROM prescribers WHERE id = ?1 AND deleted_at IS NULL",
  };
  auto db = lock_db(app());
  for (const char* sql : reads) {
    // EXPLAIN QUERY PLAN describes the query without running it, so the parameters can stay
    // unbound.
    auto plan = (*db)->prepare(std::string("EXPLAIN QUERY PLAN ") + sql);
    ASSERT_TRUE(plan) << sql;
    std::string details;
    while (*plan->step()) details += plan->text(3) + "; ";
    // SQLite words a walk through a whole table or index as "SCAN" and a keyed lookup as "SEARCH",
    // so one "SCAN " in the plan fails the test.
    EXPECT_EQ(details.find("SCAN "), std::string::npos) << sql << " -> " << details;
  }
}

}  // namespace
}  // namespace rv::app
