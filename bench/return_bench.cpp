// Sale returns on the synthetic shop (1,000,000 posted bill lines by default): the quote the
// return dialog asks for on every change of its entries, and the posting of the return (every
// save). Each takes one unit of a line of an older bill, a different bill each time, and runs
// interleaved with its floor on the same database; reports p50/p95 of both in milliseconds and
// their ratios:
//   quote_return  the bare reads of the bill and its lines;
//   post_return   the rows a return writes (the return, its line, the bill line's returned
//                 units, the batch balance and the stock move) inserted by hand in one
//                 transaction.
// Posting writes, so the benchmark runs on a copy of the shop, removed afterwards.
//
//   return_bench [shop size options, see synthetic_shop.hpp] [--runs=N] [--explain]
//                [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/sales/return_posting.hpp"
#include "app/sales/return_quote.hpp"
#include "bench_support.hpp"
#include "domain/dates.hpp"
#include "synthetic_shop.hpp"

namespace {

using namespace rv;
using bench::Clock;

// A bill line that can give back one unit: the bill, its first line's batch and medicine.
struct Returnable {
  storage::RowId sale;
  storage::RowId batch;
  storage::RowId medicine;
};

struct ReturnBench {
  bench::OpenedShop shop;
  app::Actor actor;
  std::vector<Returnable> bills;  // the app's and the floor's each take their own half
};

ReturnBench* g = nullptr;

template <class F>
void with_db(F&& work) {
  auto db = app::lock_db(*g->shop.app);
  if (!db) throw std::runtime_error("lock failed");
  work(**db);
  app::unlock_db(std::move(*db));
}

// The oldest posted bills whose first line sold more than one unit.
std::vector<Returnable> find_bills(storage::Db& db, std::int64_t wanted) {
  std::vector<Returnable> bills;
  auto stmt = db.prepare(
      "SELECT s.id, l.batch_id, l.medicine_id FROM sales s JOIN sale_lines l ON l.sale_id = s.id AND l.position = 0 "
      "WHERE s.status = 'posted' AND s.deleted_at IS NULL AND l.units - l.returned_units >= 2 "
      "ORDER BY s.rowid LIMIT ?1");
  if (!stmt) throw std::runtime_error("bills failed");
  stmt->bind_all(wanted);
  while (*stmt->step()) {
    bills.push_back({*storage::parse_row_id(stmt->text(0)), *storage::parse_row_id(stmt->text(1)),
                     *storage::parse_row_id(stmt->text(2))});
  }
  if (static_cast<std::int64_t>(bills.size()) < wanted) throw std::runtime_error("the shop has too few bills to return on");
  return bills;
}

app::ReturnInput one_unit_back(const Returnable& bill) {
  app::ReturnInput in;
  in.request_id = storage::new_row_id();
  in.sale_id = bill.sale;
  in.lines = {{0, 1, true}};
  in.reason = "Not needed any more";
  in.refund_mode = domain::PaymentMode::Cash;
  return in;
}

app::ReturnQuote quote(const app::ReturnInput& in) {
  auto q = app::quote_return(*g->shop.app, g->actor, {in});
  if (!q) throw std::runtime_error(q.error().message);
  return std::move(*q);
}

// The same reads as a quote, as bare SQL.
void raw_reads(storage::Db& db, const Returnable& bill) {
  if (!bench::step_all(db, "SELECT * FROM sales WHERE id = ?1", bill.sale.text()) ||
      !bench::step_all(db, "SELECT * FROM sale_lines WHERE sale_id = ?1 AND deleted_at IS NULL ORDER BY position",
                       bill.sale.text())) {
    throw std::runtime_error("raw reads failed");
  }
}

// The rows a return of one unit writes, by hand in one transaction.
void raw_return(storage::Db& db, const Returnable& bill, std::int64_t n) {
  auto tx = storage::Transaction::begin(db);
  if (!tx) throw std::runtime_error("begin failed");
  const std::int64_t now = domain::now_ms();
  const std::string return_id = storage::new_row_id().text();
  const auto& id = g->actor.identity;
  const std::string by = g->actor.user_id.text();
  bool ok = db.execute(
                  "INSERT INTO sale_returns (id, org_id, branch_id, device_id, created_at, created_by, updated_at, "
                  "request_id, return_no, fy, return_date, sale_id, reason, gross, discount, taxable, cgst, sgst, "
                  "igst, round_off, total, refunded, refund_mode) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?5, ?7, ?8, "
                  "'RAW', ?10, ?9, 'Not needed', 100, 0, 100, 0, 0, 0, 0, 100, 100, 'cash')",
                  return_id, id.org_id, id.branch_id, id.device_id, now, by, storage::new_row_id().text(),
                  fmt::format("RAW/{:06}", n), bill.sale.text(), domain::format_date(domain::ist_date_from_ms(now)))
                .has_value();
  ok = ok && db.execute(
                   "INSERT INTO sale_return_lines (id, org_id, branch_id, device_id, created_at, created_by, "
                   "updated_at, return_id, line_position, medicine_id, batch_id, name, batch_no, units, restock, "
                   "gross, discount, taxable, cgst, sgst, igst, total) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?5, ?7, 0, "
                   "?8, ?9, 'Medicine', 'B1', 1, 1, 100, 0, 100, 0, 0, 0, 100)",
                   storage::new_row_id().text(), id.org_id, id.branch_id, id.device_id, now, by, return_id,
                   bill.medicine.text(), bill.batch.text())
                 .has_value();
  ok = ok && db.execute("UPDATE sale_lines SET returned_units = returned_units + 1, updated_at = ?2, "
                        "version = version + 1 WHERE sale_id = ?1 AND position = 0",
                        bill.sale.text(), now)
                 .has_value();
  ok = ok && db.execute("UPDATE batches SET qty_units = qty_units + 1, updated_at = ?2, version = version + 1 "
                        "WHERE id = ?1",
                        bill.batch.text(), now)
                 .has_value();
  ok = ok && db.execute(
                   "INSERT INTO stock_moves (id, org_id, branch_id, device_id, created_at, created_by, updated_at, "
                   "batch_id, medicine_id, kind, qty_units, balance_after, ref_entity, ref_id) VALUES (?1, ?2, ?3, "
                   "?4, ?5, ?6, ?5, ?7, ?8, 'sale_return', 1, 1, 'sale_returns', ?9)",
                   storage::new_row_id().text(), id.org_id, id.branch_id, id.device_id, now, by, bill.batch.text(),
                   bill.medicine.text(), return_id)
                 .has_value();
  if (!ok || !tx->commit()) throw std::runtime_error("raw return failed");
}

// The app's bills are the even ones, the floor's the odd ones: neither finds the other's unit gone.
const Returnable& app_bill(std::int64_t n) { return g->bills[static_cast<std::size_t>(2 * n) % g->bills.size()]; }
const Returnable& floor_bill(std::int64_t n) { return g->bills[static_cast<std::size_t>(2 * n + 1) % g->bills.size()]; }

void BM_QuoteReturn(benchmark::State& state) {
  bench::time_against_floor_after(
      state, [](std::int64_t) {},
      [&](std::int64_t n) {
        benchmark::DoNotOptimize(quote(one_unit_back(app_bill(n))));
        return true;
      },
      [&](std::int64_t n) {
        with_db([&](storage::Db& db) { raw_reads(db, app_bill(n)); });
        return true;
      });
}

void BM_PostReturn(benchmark::State& state) {
  app::ReturnInput in;
  bench::time_against_floor_after(
      state,
      [&](std::int64_t n) {
        // The dialog's quote comes before the save, untimed.
        in = one_unit_back(app_bill(n));
        in.expected_total = quote(in).totals.total;
      },
      [&](std::int64_t) {
        auto posted = app::post_return(*g->shop.app, g->actor, {in});
        if (!posted) throw std::runtime_error(posted.error().message);
        return true;
      },
      [&](std::int64_t n) {
        with_db([&](storage::Db& db) { raw_return(db, floor_bill(n), n); });
        return true;
      });
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ShopSize size = bench::take_shop_size(argc, argv);
  const bool explain = bench::take_flag(argc, argv, "--explain");
  const std::int64_t runs = bench::take_count(argc, argv, "--runs=", 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const auto scratch = bench::scratch_folder("return");
  ReturnBench b{bench::open_synthetic_shop_copy(scratch, size), {}, {}};
  b.actor = bench::shop_owner(*b.shop.app);
  g = &b;
  with_db([&](storage::Db& db) {
    bench::save_counter_settings(db);
    // Two bills a run (the app's and the floor's), and one for the plans.
    b.bills = find_bills(db, 2 * runs + 1);
    std::fprintf(stderr, "bills: %lld, lines: %lld\n",
                 static_cast<long long>(db.query_int("SELECT count(*) FROM sales").value_or(-1)),
                 static_cast<long long>(db.query_int("SELECT count(*) FROM sale_lines").value_or(-1)));
  });
  if (explain) {
    // The calls take the lock themselves: the connection is traced from outside it, on bills
    // the runs don't use.
    storage::Db* connection = nullptr;
    with_db([&](storage::Db& db) { connection = &db; });
    app::ReturnInput in = one_unit_back(b.bills.back());
    bench::print_plans(*connection, "quote_return", [&] { (void)quote(in); });
    in.expected_total = quote(in).totals.total;
    bench::print_plans(*connection, "post_return", [&] { (void)app::post_return(*b.shop.app, b.actor, {in}); });
  }

  benchmark::RegisterBenchmark("BM_QuoteReturn", BM_QuoteReturn)->Iterations(runs)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_PostReturn", BM_PostReturn)->Iterations(runs)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g = nullptr;
  b.shop = {};
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return 0;
}
