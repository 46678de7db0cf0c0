// The counter's hot paths on the synthetic shop: quoting a bill (every change) and posting it
// (every save) at 5, 50 and 200 lines, and a medicine's batch choice. Each runs interleaved
// with its floor on the same database and reports p50/p95 of both in milliseconds and their
// ratios (the bills list has a benchmark of its own, bill_list_bench):
//   quote_bill       the bare reads of the same medicines and their batches;
//   post_bill        the inserts of the same rows (bill, lines, payment, batch balances, stock
//                    moves) by hand in one transaction;
//   counter_batches  the bare read of the medicine's batches with stock.
// Posting writes, so the benchmark runs on a copy of the shop, removed afterwards.
//
//   bill_bench [shop size options, see synthetic_shop.hpp] [--runs=N]
//              [benchmark options]
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/base/guards.hpp"
#include "app/sales/bill_posting.hpp"
#include "app/sales/bill_quote.hpp"
#include "app/sales/counter_batches.hpp"
#include "app/settings/shop_settings.hpp"
#include "bench_support.hpp"
#include "domain/dates.hpp"
#include "synthetic_shop.hpp"

namespace {

using namespace rv;
using bench::Clock;

// A medicine that can be sold a pack at a time for a while: unscheduled, active, with ten
// packs or more in batches that have not expired.
struct Pick {
  storage::RowId medicine;
  storage::RowId batch;  // its fullest batch, which the hand-written floor draws on
  std::int64_t pack_size = 1;
};

struct BillBench {
  bench::OpenedShop shop;
  app::Actor actor;
  std::string today;
  std::vector<Pick> picks;
  std::int64_t runs = 30;

  app::BillInput input(int lines, std::int64_t offset) const {
    app::BillInput in;
    in.request_id = storage::new_row_id();
    // One line per medicine: a small shop's bills are as long as it has medicines.
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(lines), picks.size());
    for (std::size_t i = 0; i < count; ++i) {
      const Pick& p = picks[static_cast<std::size_t>(offset + static_cast<std::int64_t>(i)) % picks.size()];
      in.lines.push_back({p.medicine, std::nullopt, p.pack_size, 0});
    }
    return in;
  }

  app::BillQuote quote(const app::BillInput& in) {
    auto q = app::quote_bill(*shop.app, actor, {in});
    if (!q) throw std::runtime_error(q.error().message);
    return std::move(*q);
  }
};

BillBench* g = nullptr;

template <class F>
void with_db(F&& work) {
  auto db = app::lock_db(*g->shop.app);
  if (!db) throw std::runtime_error("lock failed");
  work(**db);
  app::unlock_db(std::move(*db));
}

std::vector<Pick> find_picks(storage::Db& db, const std::string& today) {
  std::vector<Pick> picks;
  auto stmt = db.prepare(
      "SELECT m.id, (SELECT b.id FROM batches b WHERE b.medicine_id = m.id AND b.deleted_at IS NULL "
      "AND b.qty_units >= 20 ORDER BY b.qty_units DESC LIMIT 1), m.pack_size FROM medicines m "
      "WHERE m.active = 1 AND m.deleted_at IS NULL AND m.schedule = '' AND 10 * m.pack_size <= "
      "(SELECT coalesce(sum(b.qty_units), 0) FROM batches b WHERE b.medicine_id = m.id AND b.deleted_at IS NULL "
      "AND b.expiry >= ?1) ORDER BY m.rowid LIMIT 20000");
  if (!stmt) throw std::runtime_error("picks failed");
  stmt->bind_all(today);
  while (*stmt->step()) {
    if (stmt->is_null(1)) continue;
    picks.push_back({*storage::parse_row_id(stmt->text(0)), *storage::parse_row_id(stmt->text(1)), stmt->int64(2)});
  }
  if (picks.empty()) throw std::runtime_error("the shop has no medicine in stock");
  return picks;
}

// The same reads as a quote, as bare SQL.
void raw_reads(storage::Db& db, const app::BillInput& in) {
  for (const auto& line : in.lines) {
    auto m = db.query_row("SELECT name, pack_size, gst_rate_bp, schedule, active FROM medicines WHERE id = ?1",
                          line.medicine_id.text());
    if (!m || !*m) throw std::runtime_error("medicine read failed");
    m->reset();
    auto b = db.prepare("SELECT id, batch_no, expiry, mrp_paise, sale_paise, cost_paise, qty_units FROM batches "
                        "WHERE medicine_id = ?1 AND deleted_at IS NULL AND qty_units > 0 ORDER BY expiry, created_at");
    if (!b) throw std::runtime_error("prepare failed");
    b->bind_all(line.medicine_id.text());
    while (*b->step()) {
    }
  }
}

// The rows a posting of `in` writes, inserted by hand in one transaction: the bill, its lines
// (one batch each), one payment, the batch balances and the stock moves.
void raw_post(storage::Db& db, const app::BillInput& in, std::int64_t offset) {
  auto tx = storage::Transaction::begin(db);
  if (!tx) throw std::runtime_error("begin failed");
  const std::int64_t now = domain::now_ms();
  const std::string sale_id = storage::new_row_id().text();
  const auto& id = g->actor.identity;
  const std::string by = g->actor.user_id.text();
  auto ok = db.execute(
      "INSERT INTO sales (id, org_id, branch_id, device_id, created_at, created_by, updated_at, request_id, "
      "bill_no, fy, bill_date, supply, gross, discount, taxable, cgst, sgst, igst, round_off, grand_total, "
      "paid, credit) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?5, ?7, ?8, '2526', ?9, 'no_tax', 100, 0, 100, 0, 0, 0, 0, "
      "100, 100, 0)",
      sale_id, id.org_id, id.branch_id, id.device_id, now, by, in.request_id.text(), "R/" + sale_id, g->today);
  if (!ok) throw std::runtime_error("raw sale failed");
  for (std::size_t i = 0; i < in.lines.size(); ++i) {
    const auto& line = in.lines[i];
    const std::string batch = g->picks[static_cast<std::size_t>(offset) % g->picks.size()].batch.text();
    ++offset;
    ok = db.execute(
        "INSERT INTO sale_lines (id, org_id, branch_id, device_id, created_at, created_by, updated_at, sale_id, "
        "position, medicine_id, batch_id, name, pack_size, batch_no, expiry, units, mrp, rate, gst_bp, gross, "
        "discount, taxable, cgst, sgst, igst, total) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?5, ?7, ?8, ?9, ?10, "
        "'Medicine', 10, 'B1', '2099-12-31', 1, 3000, 3000, 1200, 600, 0, 536, 32, 32, 0, 600)",
        storage::new_row_id().text(), id.org_id, id.branch_id, id.device_id, now, by, sale_id,
        static_cast<std::int64_t>(i), line.medicine_id.text(), batch);
    if (!ok) throw std::runtime_error("raw line failed");
    ok = db.execute("UPDATE batches SET qty_units = qty_units - 1, updated_at = ?2, version = version + 1 WHERE id = ?1",
                    batch, now);
    if (!ok) throw std::runtime_error("raw batch failed");
    ok = db.execute(
        "INSERT INTO stock_moves (id, org_id, branch_id, device_id, created_at, created_by, updated_at, batch_id, "
        "medicine_id, kind, qty_units, balance_after, ref_entity, ref_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?5, "
        "?7, ?8, 'sale', -1, 1, 'sales', ?9)",
        storage::new_row_id().text(), id.org_id, id.branch_id, id.device_id, now, by, batch,
        line.medicine_id.text(), sale_id);
    if (!ok) throw std::runtime_error("raw move failed");
  }
  ok = db.execute(
      "INSERT INTO sale_payments (id, org_id, branch_id, device_id, created_at, created_by, updated_at, sale_id, "
      "mode, amount) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?5, ?7, 'cash', 100)",
      storage::new_row_id().text(), id.org_id, id.branch_id, id.device_id, now, by, sale_id);
  if (!ok || !tx->commit()) throw std::runtime_error("raw payment failed");
}

// The work's p50/p95 beside the floor's, and their ratios.
void report(benchmark::State& state, const std::vector<double>& work, const std::vector<double>& floor) {
  bench::report_percentiles(state, work);
  bench::report_percentiles(state, floor, "floor_");
  const double f50 = bench::percentile(floor, 0.50), f95 = bench::percentile(floor, 0.95);
  state.counters["ratio_p50"] = f50 > 0 ? bench::percentile(work, 0.50) / f50 : 0;
  state.counters["ratio_p95"] = f95 > 0 ? bench::percentile(work, 0.95) / f95 : 0;
}

// Times `work` and then `floor` in each iteration, after the untimed `prepare`.
template <class Work, class Floor, class Prepare>
void side_by_side(benchmark::State& state, Work&& work, Floor&& floor, Prepare&& prepare) {
  std::vector<double> w, f;
  std::int64_t n = 0;
  for (auto _ : state) {
    prepare(n);
    const auto t0 = Clock::now();
    work(n);
    const auto t1 = Clock::now();
    floor(n);
    const auto t2 = Clock::now();
    w.push_back(bench::ms_between(t0, t1));
    f.push_back(bench::ms_between(t1, t2));
    ++n;
  }
  report(state, w, f);
}
template <class Work, class Floor>
void side_by_side(benchmark::State& state, Work&& work, Floor&& floor) {
  side_by_side(state, std::forward<Work>(work), std::forward<Floor>(floor), [](std::int64_t) {});
}

void BM_QuoteBill(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  app::BillInput in;
  side_by_side(
      state,
      [&](std::int64_t n) {
        in = g->input(lines, n * 7);
        benchmark::DoNotOptimize(g->quote(in));
      },
      [&](std::int64_t) { with_db([&](storage::Db& db) { raw_reads(db, in); }); });
}

void BM_PostBill(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  std::int64_t offset = 0;
  app::BillInput in, raw;
  side_by_side(
      state,
      [&](std::int64_t) {
        auto posted = app::post_bill(*g->shop.app, g->actor, {in});
        if (!posted) throw std::runtime_error(posted.error().message);
      },
      [&](std::int64_t) { with_db([&](storage::Db& db) { raw_post(db, raw, offset); }); },
      [&](std::int64_t n) {
        // The screen's quote comes before the save, untimed.
        offset = 5000 + n * 7 * lines;
        in = g->input(lines, offset);
        in.payments = {{domain::PaymentMode::Cash, g->quote(in).totals.grand_total, ""}};
        in.expected_total = in.payments[0].amount;
        raw = g->input(lines, offset);
      });
}

void BM_CounterBatches(benchmark::State& state) {
  side_by_side(
      state,
      [&](std::int64_t n) {
        const Pick& p = g->picks[static_cast<std::size_t>(n * 13) % g->picks.size()];
        auto batches = app::counter_batches(*g->shop.app, g->actor, {p.medicine});
        if (!batches) throw std::runtime_error(batches.error().message);
      },
      [&](std::int64_t n) {
        const Pick& p = g->picks[static_cast<std::size_t>(n * 13) % g->picks.size()];
        with_db([&](storage::Db& db) {
          auto rows = db.prepare("SELECT id, batch_no, expiry, mrp_paise, sale_paise, cost_paise, qty_units FROM "
                                 "batches WHERE medicine_id = ?1 AND deleted_at IS NULL AND qty_units > 0 "
                                 "ORDER BY expiry, created_at");
          rows->bind_all(p.medicine.text());
          while (*rows->step()) {
          }
        });
      });
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ShopSize size = bench::take_shop_size(argc, argv);
  const std::int64_t runs = bench::take_count(argc, argv, "--runs=", 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const auto scratch = bench::scratch_folder("bill");
  BillBench b{bench::open_synthetic_shop_copy(scratch, size), {}, {}, {}, runs};
  b.actor = bench::shop_owner(*b.shop.app);
  b.today = domain::format_date(domain::ist_date_from_ms(domain::now_ms()));
  g = &b;
  with_db([&](storage::Db& db) {
    bench::save_counter_settings(db);
    b.picks = find_picks(db, b.today);
    std::fprintf(stderr, "bills: %lld, lines: %lld\n",
                 static_cast<long long>(db.query_int("SELECT count(*) FROM sales").value_or(-1)),
                 static_cast<long long>(db.query_int("SELECT count(*) FROM sale_lines").value_or(-1)));
  });

  for (int lines : {5, 50, 200}) {
    benchmark::RegisterBenchmark("BM_QuoteBill", BM_QuoteBill)->Arg(lines)->Iterations(runs)->Unit(benchmark::kMillisecond);
  }
  for (int lines : {5, 50, 200}) {
    benchmark::RegisterBenchmark("BM_PostBill", BM_PostBill)->Arg(lines)->Iterations(runs)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_CounterBatches", BM_CounterBatches)->Iterations(runs * 4)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g = nullptr;
  b.shop = {};
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return 0;
}
