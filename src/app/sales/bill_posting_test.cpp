/*
 * Drives posting against a real database and checks what the tables hold afterwards, besides what
 * post_bill answers. The first tests go through post for the full path and its refusals; those
 * that need a chosen financial year or a chosen point of failure build a BillPosting with
 * posting_of and call insert_bill directly. BillCrashTest repeats one prepared posting, breaking
 * it one step later each time, until a try gets through.
 */
#include "app/sales/bill_posting.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <fmt/format.h>

#include "app/sales/bill_test_fixture.hpp"
#include "domain/dates.hpp"
#include "storage/connection.hpp"
#include "storage/sales/sale_store.hpp"

namespace rv::app {
namespace {

using testing::BillTest;
// The read helpers take the database lock themselves; footprint_of takes a connection instead, for
// code that already holds the lock or opened its own.
class BillPostingTest : public BillTest {
 protected:
  static std::string fy() { return domain::financial_year_label(domain::ist_date_from_ms(domain::now_ms())); }

  std::string text(std::string_view sql, std::string_view arg) {
    auto db = lock_db(app());
    auto row = (*db)->query_row(sql, arg);
    EXPECT_TRUE(row && *row) << sql;
    return row && *row && !(**row).is_null(0) ? (**row).text(0) : std::string();
  }

  storage::RowId rx_order(const storage::RowId& bill_request, std::string_view status) {
    auto db = lock_db(app());
    // Only bill_request_id ties the order to a bill; the row id inside order_no keeps two orders
    // from sharing a number.
    const storage::RowId id = storage::new_row_id();
    EXPECT_TRUE(storage::insert_row(**db, "rx_orders", app().identity, id,
                                    {{"request_id", storage::new_row_id()}, {"order_no", "PHRX/1/" + id.text()},
                                     {"fy", fy()}, {"bill_request_id", bill_request}, {"source", "phone"},
                                     {"status", status}, {"status_at", 1}}));
    return id;
  }

  // Everything a posting writes, to show that a refused or failed one wrote nothing.
  struct Footprint {
    // The counters sum shows a number drawn for a bill that was not kept, and the stock sum shows
    // units taken from a batch.
    std::int64_t sales, lines, payments, moves, khata, audit, changes, counters, stock;
    bool operator==(const Footprint&) const = default;
  };
  static Footprint footprint_of(storage::Db& db) {
    auto n = [&](std::string_view sql) { return db.query_int(sql).value_or(-1); };
    return {n("SELECT count(*) FROM sales"),        n("SELECT count(*) FROM sale_lines"),
            n("SELECT count(*) FROM sale_payments"), n("SELECT count(*) FROM stock_moves"),
            n("SELECT count(*) FROM khata"),         n("SELECT count(*) FROM audit_log"),
            n("SELECT count(*) FROM change_log"),    n("SELECT coalesce(sum(value), 0) FROM counters"),
            n("SELECT coalesce(sum(qty_units), 0) FROM batches")};
  }
  Footprint footprint() {
    auto db = lock_db(app());
    return footprint_of(**db);
  }

  // A priced bill ready for insert_bill: a cash sale of `units` from the medicine's batches.
  BillPosting posting_of(const BillInput& in, std::string year) {
    // The year comes from the caller, so a test can number bills in a year other than today's; the
    // reason is left empty, as these bills ask for none.
    BillQuote q = quoted(in, cashier_);
    EXPECT_TRUE(q.problems.empty());
    BillPosting p = bill_posting_of(q, in, settings_, today(), std::move(year), "");
    return p;
  }
};

TEST_F(BillPostingTest, ABillIsPostedWholeInOneTransaction) {
  const auto dolo = tablets("Dolo 650", domain::Schedule::None, true, 0);
  // 15 units are more than the earlier-expiring batch holds, so the bill splits: 10 from MAR and 5
  // from JUN. At 10000 paise for a strip of 10 that is 15000, met by 5000 in cash and 10000 on
  // credit.
  const auto march = batch(dolo, "MAR", date_in_days(30), 10, 10000, 6000);
  const auto june = batch(dolo, "JUN", date_in_days(120), 10, 10000);
  BillInput in = bill({line(dolo, 15)}, {cash(5000), {domain::PaymentMode::Credit, 10000, "  next week "}});
  in.party.customer_id = customer("Asha", 0, 2000);
  {
    auto db = lock_db(app());
    ASSERT_TRUE((*db)->execute("INSERT INTO bill_drafts (id, request_id, created_at, updated_at, payload) "
                               "VALUES (?1, ?2, 0, 0, '{}')",
                               storage::new_row_id().text(), in.request_id.text()));
  }
  const auto order = rx_order(in.request_id, "ready");

  auto posted = post(in, cashier_);
  ASSERT_TRUE(posted) << refusal(posted);
  const storage::Sale& sale = posted->sale;
  EXPECT_EQ(sale.bill_no, "PH/" + fy() + "/000001");
  EXPECT_EQ(sale.bill_date, today());
  EXPECT_EQ(sale.status, domain::DocStatus::Posted);
  EXPECT_EQ(sale.party.customer_name, "Asha");
  EXPECT_EQ(sale.totals.grand_total, 15000);
  EXPECT_EQ(sale.paid, 5000);
  EXPECT_EQ(sale.credit, 10000);
  EXPECT_EQ(sale.pharmacist_name, "Anu");
  EXPECT_EQ(sale.pharmacist_reg, "KSPC 1");
  ASSERT_EQ(posted->lines.size(), 2u);
  EXPECT_EQ(posted->lines[0].batch_id, march);
  EXPECT_EQ(posted->lines[0].cost, std::nullopt) << "a cashier sees no cost";
  EXPECT_EQ(posted->lines[1].batch_id, june);
  ASSERT_EQ(posted->payments.size(), 2u);
  EXPECT_EQ(posted->payments[1].reference, "next week");

  EXPECT_EQ(text("SELECT group_concat(qty_units) FROM (SELECT qty_units FROM stock_moves "
                 "WHERE kind = 'sale' AND ref_entity = 'sales' AND ref_id = ?1 ORDER BY rowid)",
                 sale.id.text()),
            "-10,-5");
  EXPECT_EQ(read_batch(march).qty_units, 0);
  EXPECT_EQ(read_batch(june).qty_units, 5);
  EXPECT_EQ(count("SELECT coalesce(sum(amount), 0) FROM khata WHERE kind = 'sale' AND ref_id = ?1", sale.id.text()),
            10000);
  EXPECT_EQ(count("SELECT count(*) FROM bill_drafts"), 0);
  EXPECT_EQ(text("SELECT status || ' ' || sale_id FROM rx_orders WHERE id = ?1", order.text()),
            "delivered " + sale.id.text());
  // One sale, two lines and two payments make 5.
  EXPECT_EQ(count("SELECT count(*) FROM change_log WHERE entity IN ('sales', 'sale_lines', 'sale_payments')"), 5);
  EXPECT_EQ(last_audit("sales.create"), R"({"bill_no":"PH/)" + fy() +
                                            R"(/000001","credit":10000,"lines":2,"schedule_override":false,"total":15000})");

  // Paid in cash only: no khata row; an order already cancelled stays as it is.
  BillInput plain = bill({line(dolo, 1)}, {cash(1000)});
  const auto cancelled = rx_order(plain.request_id, "cancelled");
  const std::int64_t khata_rows = count("SELECT count(*) FROM khata");
  ASSERT_TRUE(post(plain, admin_));
  EXPECT_EQ(count("SELECT count(*) FROM khata"), khata_rows);
  EXPECT_EQ(text("SELECT status FROM rx_orders WHERE id = ?1", cancelled.text()), "cancelled");
}

TEST_F(BillPostingTest, ARepeatedRequestAnswersTheFirstBill) {
  const auto dolo = tablets("Dolo 650", domain::Schedule::None, true, 0);
  batch(dolo, "B1", date_in_days(30), 100, 10000);
  BillInput in = bill({line(dolo, 10)}, {cash(10000)});
  auto first = post(in, cashier_);
  ASSERT_TRUE(first) << refusal(first);
  // Taken after the first bill, so an equal footprint later means the repeat moved no stock, drew
  // no number and logged nothing.
  const auto after_first = footprint();

  in.lines = {line(dolo, 20)};  // the repeat differs: still the first bill, nothing written
  in.payments = {cash(20000)};
  auto second = post(in, cashier_);
  ASSERT_TRUE(second) << refusal(second);
  EXPECT_EQ(second->sale, first->sale);
  EXPECT_EQ(second->lines, first->lines);
  EXPECT_EQ(footprint(), after_first);
  EXPECT_EQ(audit_count("sales.create"), 1);
}

TEST_F(BillPostingTest, RefusalsComeInOrderAndWriteNothing) {
  const auto dolo = tablets("Dolo 650", domain::Schedule::None, true, 0);
  batch(dolo, "B1", date_in_days(30), 100, 10050);
  const auto h1 = tablets("Alprax", domain::Schedule::H1, true, 0);
  batch(h1, "A1", date_in_days(30), 100, 10000);
  // Without rounding, 10 tablets of Dolo cost exactly 10050 paise: 10000 in cash leaves the ₹0.50
  // that the due case expects, and 10050 lets the last case reach the total check.
  settings_.round_off = false;
  save_settings();

  // Listed in the order post_bill checks them, and each input gets past the checks ahead of its
  // own. The first asks for 1000 units where 100, or 10 strips, are in stock; its cash of 1 is
  // short as well, but the block problem answers first.
  const struct {
    const char* name;
    std::function<BillInput()> input;
    const Actor* who;
    std::string want;
  } cases[] = {
      {"a blocking problem", [&] { return bill({line(dolo, 1000)}, {cash(1)}); }, &cashier_,
       "Only 10 strips of Dolo 650 in stock"},
      {"no lines", [&] { return bill({}); }, &cashier_, "Add at least one medicine"},
      {"reason too long", [&] {
         BillInput in = bill({line(h1, 10)}, {cash(10000)});
         in.schedule_reason = std::string(201, 'r');
         return in;
       }, &pharmacist_, "Reason is too long (max 200)"},
      {"reason missing", [&] { return bill({line(h1, 10)}, {cash(10000)}); }, &pharmacist_,
       "Give a reason for selling a scheduled medicine without the prescription details"},
      {"money still due", [&] { return bill({line(dolo, 10)}, {cash(10000)}); }, &cashier_,
       "₹0.50 is still to be collected — add a payment"},
      {"changed total", [&] {
         BillInput in = bill({line(dolo, 10)}, {cash(10050)});
         in.expected_total = 10049;
         return in;
       }, &cashier_, "The bill changed while saving (price or stock). Check the total and save again."},
  };
  const auto before = footprint();
  for (const auto& c : cases) {
    EXPECT_EQ(refusal(post(c.input(), *c.who)), c.want) << c.name;
  }
  EXPECT_EQ(footprint(), before);

  // Missing shop details come first, even before the empty bill.
  settings_.address = " ";
  save_settings();
  EXPECT_EQ(refusal(post(bill({}), cashier_)), "Fill these in Settings → Shop before the first bill: Shop address");
  EXPECT_EQ(footprint(), before);
}

TEST_F(BillPostingTest, TheScheduleReasonIsKeptOnlyWhenTheQuoteAskedForIt) {
  const auto h1 = tablets("Alprax", domain::Schedule::H1, true, 0);
  batch(h1, "A1", date_in_days(30), 100, 10000);
  const auto dolo = tablets("Dolo 650", domain::Schedule::None, true, 0);
  batch(dolo, "B1", date_in_days(30), 100, 10000);
  // Cleaning also folds inner runs of spaces, as the first case shows. The second medicine needs
  // no reason, so the typed text is dropped and the audit entry records no override.
  const struct {
    storage::RowId medicine;
    const char* typed;
    const char* kept;
    const char* override_detail;
  } cases[] = {
      {h1, "  regular   patient ", "regular patient", R"("schedule_override":true)"},
      {dolo, "typed anyway", "", R"("schedule_override":false)"},
  };
  for (const auto& c : cases) {
    BillInput in = bill({line(c.medicine, 10)}, {cash(10000)});
    in.schedule_reason = c.typed;
    auto posted = post(in, pharmacist_);
    ASSERT_TRUE(posted) << refusal(posted);
    EXPECT_EQ(posted->sale.schedule_reason, c.kept) << c.typed;
    EXPECT_NE(last_audit("sales.create").find(c.override_detail), std::string::npos) << c.typed;
  }
}

TEST_F(BillPostingTest, BillNumbersRunPerFinancialYear) {
  const auto dolo = tablets("Dolo 650", domain::Schedule::None, true, 0);
  batch(dolo, "B1", date_in_days(30), 100, 10000);
  const std::pair<const char*, const char*> runs[] = {
      {"2526", "PH/2526/000001"}, {"2526", "PH/2526/000002"}, {"2627", "PH/2627/000001"}};
  for (const auto& [year, want] : runs) {
    // insert_bill is called directly because post_bill always takes the year from today. The
    // return to 000001 under 2627 shows that the two years count apart.
    BillPosting p = posting_of(bill({line(dolo, 1)}, {cash(1000)}), year);
    auto db = lock_db(app());
    auto id = insert_bill(**db, cashier_, p);
    ASSERT_TRUE(id) << refusal(id);
    EXPECT_EQ(storage::get_sale(**db, *id)->bill_no, want);
  }
}

// A failure after any statement of the posting leaves no trace of the bill, not even a used
// bill number: first as an error inside the process (rolled back), then as a crash of the
// process (recovered from the file when the database is opened again).
class BillCrashTest : public BillPostingTest {
 protected:
  // The posting is made to touch many tables: 15 units over batches of 5 and 50 give two lines,
  // cash and credit give two payments, the customer gets a khata entry, and the packing order is
  // still open, so it is marked delivered. A fixed year keeps the bill number the same on any day.
  void SetUp() override {
    BillPostingTest::SetUp();
    const auto dolo = tablets("Dolo 650", domain::Schedule::None, true, 0);
    batch(dolo, "B1", date_in_days(30), 5, 10000);
    batch(dolo, "B2", date_in_days(60), 50, 10000);
    BillInput in = bill({line(dolo, 15)}, {cash(5000), credit(10000)});
    in.party.customer_id = customer("Asha");
    rx_order(in.request_id, "packing");
    posting_ = posting_of(in, "2526");
  }

  // Counts the statements a connection starts, and acts at the chosen one.
  struct StatementTrap {
    int seen = 0;
    // Counted from 1; at 0 the trap never springs.
    int at = 0;
    std::function<void()> spring;
  };
  // SQLite calls this as a statement begins, so the ones before it have run and this one has not.
  static int on_statement(unsigned, void* context, void*, void*) {
    auto* trap = static_cast<StatementTrap*>(context);
    if (++trap->seen == trap->at) trap->spring();
    return 0;
  }
  static void set_trap(storage::Db& db, StatementTrap* trap) {
    // SQLite keeps the bare pointer, so the trap must outlive the tracing; passing null switches
    // it off.
    sqlite3_trace_v2(db.raw(), trap ? SQLITE_TRACE_STMT : 0, trap ? &on_statement : nullptr, trap);
  }

  BillPosting posting_;
};

TEST_F(BillCrashTest, AFailedWriteRollsBackEverything) {
  // Every row write of the posting counts; the one numbered `at` fails.
  {
    auto db = lock_db(app());
    // Temporary objects belong to this connection alone and leave the file's schema as it was.
    // Until the loop sets `at` it is 0, which the count, raised before it is compared, never
    // equals.
    ASSERT_TRUE((*db)->exec("CREATE TEMP TABLE trap (seen INTEGER NOT NULL, at INTEGER NOT NULL);"
                            "INSERT INTO trap VALUES (0, 0);"));
    for (const char* table : {"counters", "sales", "sale_lines", "sale_payments", "batches", "stock_moves", "khata",
                              "bill_drafts", "rx_orders", "change_log", "audit_log"}) {
      for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
        // Three triggers on each of 11 tables. RAISE(ABORT) undoes only the statement that fired
        // it and leaves the transaction open, so the rollback under test is still the work of
        // in_transaction.
        ASSERT_TRUE((*db)->exec(fmt::format(
            "CREATE TEMP TRIGGER trap_{0}_{1} BEFORE {1} ON {0} BEGIN UPDATE trap SET seen = seen + 1; "
            "SELECT RAISE(ABORT, 'injected failure') FROM trap WHERE seen = at; END;",
            table, op)));
      }
    }
  }
  const Footprint before = footprint();
  int failures = 0;
  // The loop ends itself: once `at` is past the posting's last write nothing fails and the insert
  // succeeds. The bound of 500 stops a posting that never gets through.
  for (int at = 1;; ++at) {
    auto db = lock_db(app());
    ASSERT_TRUE((*db)->execute("UPDATE trap SET seen = 0, at = ?1", at));
    auto id = insert_bill(**db, cashier_, posting_);
    if (id) {
      EXPECT_EQ(storage::get_sale(**db, *id)->bill_no, "PH/2526/000001") << "no failed try used a number";
      break;
    }
    ++failures;
    EXPECT_EQ(id.error().message, "database: injected failure") << "write " << at;
    EXPECT_EQ(footprint_of(**db), before) << "write " << at;
    ASSERT_LT(at, 500);
  }
  // Triggers that never fired would let the first try through with no failures; this bound catches
  // that.
  EXPECT_GT(failures, 20) << "every write of the posting was tried";
}

TEST_F(BillCrashTest, AKilledProcessLeavesNoHalfBill) {
  const Footprint before = footprint();
  const auto path = dir_->path() / "rivano.db";
  const std::vector<std::uint8_t> key(storage::kDatabaseKeySize, 0x5a);
  int crashes = 0;
  for (int at = 1;; ++at) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves only through _exit, so no destructor rolls the transaction back and no test
    // teardown runs in it. Its codes are 0 for posted, 1 for a failed insert, 3 for a database
    // that would not open and 42 for the trap.
    if (child == 0) {
      // The child posts on a connection of its own and dies at the chosen statement, in the
      // middle of its open transaction.
      auto db = storage::open_database(path, key);
      if (!db) _exit(3);
      // Armed after opening, so the statements of open_database are not counted.
      StatementTrap trap{0, at, [] { _exit(42); }};
      set_trap(*db, &trap);
      _exit(insert_bill(*db, cashier_, posting_) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    auto reopened = storage::open_database(path, key);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->query_int("SELECT count(*) FROM pragma_quick_check WHERE quick_check <> 'ok'").value_or(-1), 0);
    if (WEXITSTATUS(status) == 0) {
      EXPECT_EQ(reopened->query_int("SELECT count(*) FROM sales WHERE bill_no = 'PH/2526/000001'").value_or(-1), 1);
      break;
    }
    // Any code but 0 must be the trap's: 1 or 3 would mean the child failed for another reason and
    // the crash at this statement was not tried.
    ASSERT_EQ(WEXITSTATUS(status), 42) << "statement " << at;
    ++crashes;
    EXPECT_EQ(footprint_of(*reopened), before) << "killed at statement " << at;
    ASSERT_LT(at, 500);
  }
  EXPECT_GT(crashes, 20);
}

}  // namespace
}  // namespace rv::app
