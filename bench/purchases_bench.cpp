// The buying side on the synthetic shop grown by suppliers, their ledger and posted bills:
// pricing a bill of 300 lines (every change on the entry screen) beside the bare reads of the
// same rows, writing it once priced beside the raw inserts of the same rows in one
// transaction, the dues of a supplier with many bills spread over them beside the bare read
// of those bills, and the
// purchase list searched with two letters beside the bare SQL of its count and page. Each
// reports p50/p95 in milliseconds and the ratios to its floor; the plans of the list's and
// the pricing's statements are printed first.
//
//   purchases_bench [shop size options, see synthetic_shop.hpp] [--suppliers=500]
//                   [--supplier-ledger=100000] [--purchase-lines=200000] [--big-bills=20000]
//                   [benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "app/base/guards.hpp"
#include "app/purchases/purchase_posting.hpp"
#include "app/purchases/purchase_pricing.hpp"
#include "app/purchases/purchase_records.hpp"
#include "app/purchases/supplier_ledger.hpp"
#include "bench_support.hpp"
#include "domain/dates.hpp"
#include "storage/connection.hpp"
#include "synthetic_shop.hpp"

namespace {

using namespace rv;
using bench::Clock;

constexpr int kBillLines = 300;  // fewer on a shop with fewer medicines
// Lines in each new bill. grow_shop lowers it to the number of medicines it found, so it must run
// before bill_input, which indexes that list up to this count: a shop of 120 medicines gives bills
// of 120 lines.
int g_bill_lines = kBillLines;
constexpr int kLinesPerOldBill = 20;
// Old bills buy from this many medicines (about ten lines each at 200,000 lines), the new
// bill's 300 among them.
constexpr std::int64_t kSpreadMedicines = 20'000;

// How far grow_shop extends the shop. The sizes overlap: with the defaults, the 20,000 one-line
// big bills count towards the 200,000 purchase lines, so the other 180,000 lines make 9,000 bills
// of 20. Those 29,000 bills each add a ledger row, which leaves 71,000 payments to reach 100,000.
struct Growth {
  std::int64_t suppliers = 500;
  std::int64_t ledger_rows = 100'000;
  std::int64_t purchase_lines = 200'000;
  std::int64_t big_bills = 20'000;  // bills of the one supplier whose dues are spread
};

// Matches on the whole prefix including its "=", and leaves `out` at its default when the argument
// is another one. A value that does not start with a number makes std::stoll throw.
bool take(std::string_view arg, std::string_view name, std::int64_t& out) {
  if (!arg.starts_with(name)) return false;
  out = std::stoll(std::string(arg.substr(name.size())));
  return true;
}

// Reads the growth options and closes the gaps they leave in argv, keeping the program name in
// slot 0. This has to happen before ReportUnrecognizedArguments in main, which would otherwise
// refuse these options.
Growth take_growth(int& argc, char** argv) {
  Growth g;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (take(arg, "--suppliers=", g.suppliers) || take(arg, "--supplier-ledger=", g.ledger_rows) ||
        take(arg, "--purchase-lines=", g.purchase_lines) || take(arg, "--big-bills=", g.big_bills)) {
      continue;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  return g;
}

// Turns any failed step into an exception, so that a benchmark never reports the time of work that
// did not happen. `what` is evaluated even when `ok` is true, so it must be valid in both cases.
void must(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// The ids the benchmarks pick their rows from. Position matters in `suppliers`: the first one
// receives the new bills, the second is `big_supplier`, whose bills stay apart from them.
struct Grown {
  std::vector<storage::RowId> suppliers;
  storage::RowId big_supplier;
  std::vector<storage::RowId> medicines;  // active: the old bills' and, first, the new bill's
};

// Both pointers refer to locals of main, which sets them before any benchmark runs. g_actor and
// g_today must also be filled before grow_shop, which stamps them on the rows it writes.
Grown* g_grown = nullptr;
bench::OpenedShop* g_shop = nullptr;
app::Actor g_actor;
std::string g_today;

// Suppliers, ledger rows and old bills written as bare rows in one transaction: the figures
// are about reading and writing beside them, not about how they came.
Grown grow_shop(storage::Db& db, const Growth& g) {
  Grown grown;
  // A single transaction means a single commit for several hundred thousand inserts; on its own,
  // each insert would commit separately.
  auto tx = storage::Transaction::begin(db);
  must(tx.has_value(), "begin");
  const auto& id = g_actor.identity;
  const std::int64_t now = domain::now_ms();
  {
    auto m = db.prepare("SELECT id FROM medicines WHERE active = 1 AND deleted_at IS NULL LIMIT ?1");
    must(m.has_value(), "medicines");
    m->bind_all(kSpreadMedicines);
    while (*m->step()) grown.medicines.push_back(*storage::parse_row_id(m->text(0)));
    must(!grown.medicines.empty(), "the shop has no medicines");
    // Pricing needs a different medicine on each line, so the bill shrinks to what the shop has
    // rather than repeating medicines.
    g_bill_lines = static_cast<int>(std::min<std::size_t>(kBillLines, grown.medicines.size()));
  }
  auto supplier = db.prepare(
      "INSERT INTO suppliers (id, org_id, branch_id, device_id, created_at, updated_at, name, gstin, "
      "state_code, credit_days) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, '32', 30)");
  must(supplier.has_value(), "supplier");
  // At least two suppliers whatever the option says, because suppliers[1] is taken as the big one
  // just below and the old bills need another supplier besides it.
  for (std::int64_t i = 0; i < std::max<std::int64_t>(g.suppliers, 2); ++i) {
    const storage::RowId sid = storage::new_row_id();
    supplier->bind_all(sid.text(), id.org_id, id.branch_id, id.device_id, now,
                       fmt::format("Supplier {} {}", i, i % 7 == 0 ? "Pharma" : "Distributors"),
                       fmt::format("32ABCDE{:04}F1Z5", i % 10000));
    must(supplier->run().has_value(), "supplier row");
    // A stepped statement has to be reset before it can be bound and run again; the same holds for
    // the bill, line and ledger statements below.
    supplier->reset();
    grown.suppliers.push_back(sid);
  }
  grown.big_supplier = grown.suppliers[1];

  // Several parameters fill more than one column: ?1 is both the id and the request id, ?7 both
  // dates, and ?11 the gross, taxable and total, which agree because old bills carry no discount
  // or tax.
  auto bill = db.prepare(
      "INSERT INTO purchases (id, org_id, branch_id, device_id, created_at, updated_at, request_id, grn_no, fy, "
      "received_date, supplier_id, supplier_name, invoice_no, invoice_date, supply, gross, discount, taxable, "
      "cgst, sgst, igst, round_off, total) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?1, ?6, '2526', ?7, ?8, ?9, ?10, ?7, "
      "'intra', ?11, 0, ?11, 0, 0, 0, 0, ?11)");
  // The fixed figures agree with each other: 10 packs of 10 are 100 units, and 10 packs at a rate
  // of 10000 are 100000, the amount add_bill counts for each line in its bill's total.
  auto line = db.prepare(
      "INSERT INTO purchase_lines (id, org_id, branch_id, device_id, created_at, updated_at, purchase_id, "
      "line_position, medicine_id, batch_id, name, pack_size, batch_no, expiry, mrp, qty, free, units, rate, "
      "discount_bp, gst_bp, gross, discount, taxable, cgst, sgst, igst, total, cost) VALUES (?1, ?2, ?3, ?4, ?5, "
      "?5, ?6, ?7, ?8, ?9, 'Old line', 10, 'OLD', '2030-12-31', 15000, 10, 0, 100, 10000, 0, 0, 100000, 0, "
      "100000, 0, 0, 0, 100000, 10000)");
  auto ledger = db.prepare(
      "INSERT INTO supplier_ledger (id, org_id, branch_id, device_id, created_at, updated_at, supplier_id, "
      "entry_date, kind, amount, mode, ref_entity, ref_id) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, ?8, ?9, ?10, "
      "?11, ?12)");
  must(bill && line && ledger, "prepare");
  std::string old_batch;  // every old line points at one real batch: only the line counts here
  {
    auto b = db.query_row("SELECT id FROM batches LIMIT 1");
    must(b && *b, "the shop has no batch");
    old_batch = (*b)->text(0);
  }
  // Running counts shared by add_bill and the loops below. `bills` also numbers the documents and
  // staggers their dates, `lines` also picks the next medicine, and the loops stop on `lines` and
  // `ledger_rows`.
  std::int64_t bills = 0, lines = 0, ledger_rows = 0;
  // Writes one bill with its lines and its ledger row, and moves all three counters on.
  auto add_bill = [&](const storage::RowId& sid, int line_count) {
    const storage::RowId pid = storage::new_row_id();
    const std::int64_t total = 100000 * line_count;
    // Spreads the bills over 700 days going back from today: bill 0 is dated today, bill 699 is
    // 699 days old, and bill 700 is dated today again.
    const std::string date = domain::format_date(
        *domain::civil_from_days(domain::days_from_civil(domain::ist_date_from_ms(now)) - (bills % 700)));
    bill->bind_all(pid.text(), id.org_id, id.branch_id, id.device_id, now + bills,
                   fmt::format("BGRN/2526/{:06}", bills), date, sid.text(), "Old supplier",
                   fmt::format("INV-{}", bills), total);
    must(bill->run().has_value(), "bill row");
    bill->reset();
    for (int l = 0; l < line_count; ++l) {
      // Lines go round the medicines in turn, across bills, so the first 300, which the new bill
      // buys, have earlier purchases for the last-buy lookup to search through.
      line->bind_all(storage::new_row_id().text(), id.org_id, id.branch_id, id.device_id, now, pid.text(),
                     std::int64_t{l + 1}, grown.medicines[static_cast<std::size_t>(lines % static_cast<std::int64_t>(grown.medicines.size()))].text(),
                     old_batch);
      must(line->run().has_value(), "line row");
      line->reset();
      ++lines;
    }
    ledger->bind_all(storage::new_row_id().text(), id.org_id, id.branch_id, id.device_id, now + bills,
                     sid.text(), date, "purchase", total, "", "purchases", pid.text());
    must(ledger->run().has_value(), "ledger row");
    ledger->reset();
    ++bills;
    ++ledger_rows;
  };
  // One line each, so that the big supplier has many bills without using up the purchase lines.
  for (std::int64_t b = 0; b < g.big_bills; ++b) add_bill(grown.big_supplier, 1);
  // The count is checked between bills only, so the last bill may pass the target by up to 19
  // lines. Index 1 is skipped to leave the big supplier with exactly `big_bills` bills. If the big
  // bills already reach the target, nothing is added here.
  for (std::size_t s = 0; lines < g.purchase_lines; s = (s + 1) % grown.suppliers.size()) {
    if (s != 1) add_bill(grown.suppliers[s], kLinesPerOldBill);
  }
  // Payments fill the ledger up to its size, spread over the suppliers.
  for (std::size_t s = 0; ledger_rows < g.ledger_rows; s = (s + 1) % grown.suppliers.size()) {
    // Payments are negative where purchases are positive, and the big supplier gets its share.
    // With the defaults that is 71,000 / 500 = 142 payments of 50000, the worth of 71 of its
    // 20,000 bills, so plenty stays due. Their creation times carry on after those of the bills.
    ledger->bind_all(storage::new_row_id().text(), id.org_id, id.branch_id, id.device_id, now + ledger_rows,
                     grown.suppliers[s].text(), g_today, "payment", std::int64_t{-50000}, "cash", nullptr, nullptr);
    must(ledger->run().has_value(), "payment row");
    ledger->reset();
    ++ledger_rows;
  }
  // Gives SQLite's planner statistics for the tables at their new size; without them it would
  // choose its plans from what was known before the growth.
  must(db.exec("ANALYZE").has_value(), "analyze");
  must(tx->commit().has_value(), "commit");
  return grown;
}

// A bill for the first supplier, with `n` in its invoice and batch numbers. Callers that store the
// bill must pass a new `n` each time, so that every line brings a new batch instead of meeting one
// already in stock.
app::PurchaseInput bill_input(int n) {
  app::PurchaseInput in;
  in.request_id = storage::new_row_id();
  in.supplier_id = g_grown->suppliers[0];
  in.invoice_no = fmt::format("BENCH-{}", n);
  in.invoice_date = g_today;
  for (int i = 0; i < g_bill_lines; ++i) {
    app::PurchaseLineInput l;
    l.medicine_id = g_grown->medicines[static_cast<std::size_t>(i)];
    l.batch_no = fmt::format("P{}-{}", n, i);
    l.expiry = "12/30";
    l.mrp = 15000;
    l.qty = 10;
    // With the free pack a line brings 11 packs, which are 110 units at 10 to a pack. The literals
    // in raw_post follow these quantities and rates, so change both together.
    l.free = 1;
    l.rate = 10000;
    l.gst_bp = 1200;
    in.lines.push_back(std::move(l));
  }
  return in;
}

// Runs `work` with the connection locked until it returns. Commands that take the lock themselves,
// such as list_purchases, must be called outside it.
template <class F>
auto on_db(F&& work) {
  auto db = app::lock_db(*g_shop->app);
  if (!db) throw std::runtime_error("lock");
  return work(**db);
}

// The reads one pricing makes, as bare SQL: each medicine, its batch by identity, its last buy.
void raw_quote_reads(storage::Db& db, const app::PurchaseInput& in) {
  must(db.query_row("SELECT name, gstin, state_code, dl_no, active FROM suppliers WHERE id = ?1",
                    in.supplier_id.text()).has_value(), "supplier");
  // The checks ask only that each query ran, not that it found a row: the batch lookup normally
  // finds none, since the bill's batch numbers are new.
  for (const auto& l : in.lines) {
    must(db.query_row("SELECT name, pack_size, gst_rate_bp, schedule, active, hsn FROM medicines WHERE id = ?1",
                      l.medicine_id.text()).has_value(), "medicine");
    must(db.query_row("SELECT id FROM batches WHERE medicine_id = ?1 AND upper(batch_no) = upper(?2) AND "
                      "mrp_paise = ?3 AND deleted_at IS NULL", l.medicine_id.text(), l.batch_no, l.mrp)
             .has_value(), "batch");
    must(db.query_row("SELECT l.rate FROM purchase_lines l JOIN purchases p ON p.id = l.purchase_id "
                      "WHERE l.medicine_id = ?1 AND p.status = 'posted' AND l.qty > 0 AND l.deleted_at IS NULL "
                      "ORDER BY p.received_date DESC, p.created_at DESC LIMIT 1", l.medicine_id.text())
             .has_value(), "last buy");
  }
}

// The rows one posting writes, inserted by hand in one transaction: the batches, the bill, its
// lines, the stock balances and moves, and the ledger row.
void raw_post(storage::Db& db, const app::PurchaseInput& in) {
  // Its own transaction, committed before it returns, so the floor includes the cost of a commit.
  auto tx = storage::Transaction::begin(db);
  must(tx.has_value(), "begin");
  const auto& id = g_actor.identity;
  const std::int64_t now = domain::now_ms();
  const std::string pid = storage::new_row_id().text();
  // The same input has just been stored by write_purchase, so this bill takes a fresh request id
  // and RAW numbers to stay distinct from it. Its amounts are mere fillers of 1, as only the
  // writing counts.
  must(db.execute("INSERT INTO purchases (id, org_id, branch_id, device_id, created_at, updated_at, request_id, "
                  "grn_no, fy, received_date, supplier_id, supplier_name, invoice_no, invoice_date, supply, gross, "
                  "discount, taxable, cgst, sgst, igst, round_off, total) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, "
                  "'2526', ?8, ?9, 'S', ?10, ?8, 'intra', 1, 0, 1, 0, 0, 0, 0, 1)",
                  pid, id.org_id, id.branch_id, id.device_id, now, storage::new_row_id().text(), "RAW/" + pid, g_today,
                  in.supplier_id.text(), "RAW-" + in.invoice_no).has_value(), "raw bill");
  std::int64_t position = 0;
  for (const auto& l : in.lines) {
    const std::string bid = storage::new_row_id().text();
    must(db.execute("INSERT INTO batches (id, org_id, branch_id, device_id, created_at, updated_at, medicine_id, "
                    "batch_no, expiry, mrp_paise, sale_paise, cost_paise) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, "
                    "'2030-12-31', 15000, 15000, 9091)",
                    bid, id.org_id, id.branch_id, id.device_id, now, l.medicine_id.text(), "R" + l.batch_no)
             .has_value(), "raw batch");
    // Worked from bill_input's line: 10 packs at 10000 are 100000, tax at 1200 basis points is
    // 12000, split as 6000 and 6000, which makes 112000; over 11 packs that is a cost of 10182.
    must(db.execute("INSERT INTO purchase_lines (id, org_id, branch_id, device_id, created_at, updated_at, "
                    "purchase_id, line_position, medicine_id, batch_id, name, pack_size, batch_no, expiry, mrp, qty, "
                    "free, units, rate, discount_bp, gst_bp, gross, discount, taxable, cgst, sgst, igst, total, "
                    "cost) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, ?8, ?9, 'M', 10, 'B', '2030-12-31', 15000, 10, 1, "
                    "110, 10000, 0, 1200, 100000, 0, 100000, 6000, 6000, 0, 112000, 10182)",
                    storage::new_row_id().text(), id.org_id, id.branch_id, id.device_id, now, pid, ++position,
                    l.medicine_id.text(), bid).has_value(), "raw line");
    // Stock is added by an update of its own after the batch is inserted, and the move below
    // records the resulting balance of 110.
    must(db.execute("UPDATE batches SET qty_units = qty_units + 110, updated_at = ?2, version = version + 1 "
                    "WHERE id = ?1", bid, now).has_value(), "raw stock");
    must(db.execute("INSERT INTO stock_moves (id, org_id, branch_id, device_id, created_at, updated_at, batch_id, "
                    "medicine_id, kind, qty_units, balance_after, ref_entity, ref_id) VALUES (?1, ?2, ?3, ?4, ?5, "
                    "?5, ?6, ?7, 'purchase', 110, 110, 'purchases', ?8)",
                    storage::new_row_id().text(), id.org_id, id.branch_id, id.device_id, now, bid,
                    l.medicine_id.text(), pid).has_value(), "raw move");
  }
  must(db.execute("INSERT INTO supplier_ledger (id, org_id, branch_id, device_id, created_at, updated_at, "
                  "supplier_id, entry_date, kind, amount, ref_entity, ref_id) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, "
                  "?7, 'purchase', 1, 'purchases', ?8)",
                  storage::new_row_id().text(), id.org_id, id.branch_id, id.device_id, now, in.supplier_id.text(),
                  g_today, pid).has_value(), "raw ledger");
  must(tx->commit().has_value(), "commit");
}

// The ratios divide one percentile by the other; they are not percentiles of the ratios of single
// turns. A p50 of 12 ms over a floor of 4 ms gives 3. A floor of zero gives 0 rather than a
// division by zero.
void report(benchmark::State& state, const std::vector<double>& work, const std::vector<double>& floor) {
  bench::report_percentiles(state, work);
  bench::report_percentiles(state, floor, "floor_");
  const double f50 = bench::percentile(floor, 0.50), f95 = bench::percentile(floor, 0.95);
  state.counters["ratio_p50"] = f50 > 0 ? bench::percentile(work, 0.50) / f50 : 0;
  state.counters["ratio_p95"] = f95 > 0 ? bench::percentile(work, 0.95) / f95 : 0;
}

// Fixed at the first call, so a run that crosses midnight keeps one date, the same one g_today is
// formatted from.
const domain::Date& today_date() {
  static const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  return today;
}

// Times the pricing and its floor by hand, one after the other on the same bill and under one
// lock. The library's own time for a turn covers both and the building of the input, so the
// counters from `report` are the figures to read.
void BM_QuotePurchase300(benchmark::State& state) {
  std::vector<double> work, floor;
  int n = 0;
  for (auto _ : state) {
    const app::PurchaseInput in = bill_input(n++);
    on_db([&](storage::Db& db) {
      const auto t0 = Clock::now();
      auto quote = app::price_purchase(db, app::ShopSettings{}, today_date(), in);
      const auto t1 = Clock::now();
      raw_quote_reads(db, in);
      const auto t2 = Clock::now();
      // Checked after the last clock reading. The error may be read only when the quote failed,
      // hence the choice of message.
      must(quote.has_value(), quote ? "" : quote.error().message.c_str());
      work.push_back(bench::ms_between(t0, t1));
      floor.push_back(bench::ms_between(t1, t2));
      return true;
    });
  }
  report(state, work, floor);
}

void BM_PostPurchase300(benchmark::State& state) {
  std::vector<double> work, floor;
  // Starts far from the numbers BM_QuotePurchase300 uses, and is static so that a repeated run
  // goes on to new bills instead of posting the same numbers again.
  static int n = 100000;
  for (auto _ : state) {
    const app::PurchaseInput in = bill_input(n++);
    on_db([&](storage::Db& db) {
      // The pricing that post_purchase runs first is BM_QuotePurchase300's figure.
      auto quote = app::price_purchase(db, app::ShopSettings{}, today_date(), in);
      must(quote.has_value(), "quote");
      const app::PurchasePosting posting{domain::financial_year_label(today_date()), g_today, "PH",
                                         in.request_id, std::nullopt, std::nullopt};
      const auto t0 = Clock::now();
      must(app::write_purchase(db, g_actor, *quote, posting).has_value(), "post");
      const auto t1 = Clock::now();
      // Each turn leaves two bills in the shop, the posted one and this one, so the tables grow
      // slightly as the benchmark proceeds.
      raw_post(db, in);
      const auto t2 = Clock::now();
      work.push_back(bench::ms_between(t0, t1));
      floor.push_back(bench::ms_between(t1, t2));
      return true;
    });
  }
  report(state, work, floor);
}

void BM_AllocateDues(benchmark::State& state) {
  std::vector<double> work, floor;
  for (auto _ : state) {
    on_db([&](storage::Db& db) {
      const auto t0 = Clock::now();
      auto dues = app::allocate_supplier_dues(db, g_grown->big_supplier);
      const auto t1 = Clock::now();
      auto stmt = db.prepare("SELECT id, total FROM purchases WHERE supplier_id = ?1 AND status = 'posted' AND "
                             "deleted_at IS NULL ORDER BY invoice_date, created_at, rowid");
      must(stmt.has_value(), "prepare");
      stmt->bind_all(g_grown->big_supplier.text());
      while (*stmt->step()) benchmark::DoNotOptimize(stmt->text(0));
      const auto t2 = Clock::now();
      // An empty list of dues would mean that nothing was spread over the bills, and the timing
      // would say nothing.
      must(dues.has_value() && !dues->bill_dues.empty(), "dues");
      work.push_back(bench::ms_between(t0, t1));
      floor.push_back(bench::ms_between(t1, t2));
      return true;
    });
  }
  report(state, work, floor);
}

// LIKE ignores ASCII case, so "in", "gr", "su" and "25" match every old bill through INV, BGRN,
// the supplier name or 2526, while "me", "ph", "di" and "ab" match none of them. The list is thus
// timed on both very wide and very narrow searches.
const std::vector<std::string> kTwoLetters = {"me", "in", "gr", "ph", "di", "su", "25", "ab"};

void BM_ListPurchasesSearch(benchmark::State& state) {
  std::vector<double> work, floor;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string q = kTwoLetters[i++ % kTwoLetters.size()];
    const auto t0 = Clock::now();
    // Called outside on_db because it takes the lock itself. The floor below takes the lock within
    // its own timing too, so both sides pay for it.
    auto page = app::list_purchases(*g_shop->app, g_actor, app::ListPurchasesArgs{{.q = q, .limit = 50}});
    const auto t1 = Clock::now();
    on_db([&](storage::Db& db) {
      const std::string like = "%" + q + "%";
      // Counts and sums all matches, not just the page of 50, so it has to look at every bill.
      must(db.query_row("SELECT count(*), sum(total) FROM purchases WHERE deleted_at IS NULL AND (grn_no LIKE ?1 OR "
                        "invoice_no LIKE ?1 OR supplier_name LIKE ?1)", like).has_value(), "count");
      auto stmt = db.prepare("SELECT id, grn_no, invoice_no, total FROM purchases WHERE deleted_at IS NULL AND "
                             "(grn_no LIKE ?1 OR invoice_no LIKE ?1 OR supplier_name LIKE ?1) "
                             "ORDER BY received_date DESC, created_at DESC LIMIT 50");
      must(stmt.has_value(), "prepare");
      stmt->bind_all(like);
      while (*stmt->step()) benchmark::DoNotOptimize(stmt->text(0));
      return true;
    });
    const auto t2 = Clock::now();
    must(page.has_value(), "list");
    work.push_back(bench::ms_between(t0, t1));
    floor.push_back(bench::ms_between(t1, t2));
  }
  report(state, work, floor);
}

}  // namespace

// Iterations are fixed because the library would otherwise choose them by elapsed time, and
// posting adds bills each turn. Benchmarks run in the order registered, so the purchase list also
// sees the bills posted before it.
BENCHMARK(BM_QuotePurchase300)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostPurchase300)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllocateDues)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPurchasesSearch)->Iterations(40)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const bench::ShopSize size = bench::take_shop_size(argc, argv);
  const Growth growth = take_growth(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const auto scratch = bench::scratch_folder("purchases");
  const auto started = Clock::now();
  // A copy, since growing the shop and posting bills both write to it.
  bench::OpenedShop shop = bench::open_synthetic_shop_copy(scratch, size);
  g_shop = &shop;
  g_today = domain::format_date(today_date());
  g_actor.user_id = storage::new_row_id();
  g_actor.role = domain::Role::Admin;
  g_actor.identity = storage::new_install_identity("bench-org", "bench-branch", "bench-device");
  g_actor.identity.created_by = g_actor.user_id;
  Grown grown = on_db([&](storage::Db& db) { return grow_shop(db, growth); });
  g_grown = &grown;
  std::fprintf(stderr, "shop grown in %.1f s\n", bench::ms_between(started, Clock::now()) / 1000);
  on_db([&](storage::Db& db) {
    // The number -1 lies outside those the benchmarks use; this bill is only priced, never posted.
    const app::PurchaseInput in = bill_input(-1);
    bench::print_plans(db, "price_purchase",
                       [&] { (void)app::price_purchase(db, app::ShopSettings{}, today_date(), in); });
    bench::print_plans(db, "allocate_supplier_dues",
                       [&] { (void)app::allocate_supplier_dues(db, g_grown->big_supplier); });
    return true;
  });
  // The list takes the lock itself: trace the connection from outside it.
  storage::Db* connection = on_db([](storage::Db& db) { return &db; });
  // The pointer is used after its lock is released, which holds only while shop.app stays open.
  bench::print_plans(*connection, "list_purchases q=\"me\"", [&] {
    (void)app::list_purchases(*shop.app, g_actor, app::ListPurchasesArgs{{.q = "me", .limit = 50}});
  });
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_shop = nullptr;
  // The app goes before its folder, so that the database is closed by the time its files are
  // removed.
  shop.app.reset();
  std::filesystem::remove_all(scratch);
  return 0;
}
