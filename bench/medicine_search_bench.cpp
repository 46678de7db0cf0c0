// The medicine search as the counter and the inventory list use it, on the synthetic shop,
// each case side by side with the bare full-text MATCH of the same words (the floor), and the
// stock summary and the detail of a medicine with a long ledger. Each case reports the p50
// and p95 of its samples in milliseconds, and the search's p50 and p95 over the floor's.
//
//   medicine_search_bench [shop size options, see synthetic_shop.hpp] [--explain]
//                         [benchmark options]
//
// The default shop (300,000 medicines) is built on first use in the temporary folder and
// reused afterwards. --explain prints the query plans of the statements each search runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame/guards.hpp"
#include "app/medicines/medicine_search.hpp"
#include "app/medicines/medicines.hpp"
#include "bench_support.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "synthetic_shop.hpp"

namespace {

using namespace rv;
using bench::Clock;
using bench::ms_between;

bench::ShopSize g_size;
bench::OpenedShop* g_shop = nullptr;

struct SearchCase {
  const char* name;
  std::string q;
  app::StockFilter filter;
  std::int64_t limit;
  std::int64_t offset;
};

// What the counter sends as someone scans or types, and what the inventory list pages through.
std::vector<SearchCase> search_cases() {
  return {
      {"barcode_scan", g_shop->facts.barcode, app::StockFilter::All, 12, 0},
      {"letters_1", "d", app::StockFilter::All, 12, 0},
      {"letters_2", "do", app::StockFilter::All, 12, 0},
      {"letters_3", "dol", app::StockFilter::All, 12, 0},
      {"letters_5", "parac", app::StockFilter::All, 12, 0},
      {"salt_two_words", "amlodipine 5", app::StockFilter::All, 12, 0},
      {"empty_deep_offset", "", app::StockFilter::All, 100, g_size.medicines / 2},
      {"filter_low", "", app::StockFilter::Low, 100, 0},
      {"filter_out", "", app::StockFilter::Out, 100, 0},
      {"filter_expiring", "", app::StockFilter::Expiring, 100, 0},
  };
}

// The floor: every row the bare MATCH of the same words gives, with its rank.
bool bare_match(storage::Db& db, const std::string& expression) {
  auto stmt = db.prepare("SELECT rowid, bm25(medicines_fts, 10.0, 3.0, 1.0) FROM medicines_fts "
                         "WHERE medicines_fts MATCH ?1");
  if (!stmt) return false;
  stmt->bind(1, expression);
  while (true) {
    auto more = stmt->step();
    if (!more) return false;
    if (!*more) return true;
  }
}

app::Actor actor_as(domain::Role role) {
  app::Actor actor;
  actor.role = role;
  actor.identity = g_shop->app->identity;
  return actor;
}

void BM_ListMedicines(benchmark::State& state, const SearchCase& c) {
  const app::Actor actor = actor_as(domain::Role::Cashier);
  const app::ListMedicinesArgs args{{c.q, c.filter, std::nullopt, c.limit, c.offset}};
  const std::string expression = storage::fts_match_expression(c.q, 8);
  std::vector<double> search, floor;
  std::int64_t total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto page = app::list_medicines(*g_shop->app, actor, args);
    search.push_back(ms_between(t0, Clock::now()));
    if (!page) {
      state.SkipWithError(page.error().message.c_str());
      return;
    }
    total = page->total;
    if (!expression.empty()) {
      auto db = app::lock_db(*g_shop->app);
      const auto t1 = Clock::now();
      const bool matched = bare_match(**db, expression);
      floor.push_back(ms_between(t1, Clock::now()));
      if (!matched) {
        state.SkipWithError("the bare match failed");
        return;
      }
    }
  }
  bench::report_percentiles(state, search);
  state.counters["total"] = static_cast<double>(total);
  if (!floor.empty()) {
    bench::report_percentiles(state, floor, "floor_");
    for (const double p : {0.50, 0.95}) {
      const double under = bench::percentile(floor, p);
      state.counters[p < 0.9 ? "ratio_p50" : "ratio_p95"] = under > 0 ? bench::percentile(search, p) / under : 0;
    }
  }
}

void BM_StockSummary(benchmark::State& state) {
  const app::Actor actor = actor_as(domain::Role::Store);
  bench::time_calls(state, [&] { return app::stock_summary(*g_shop->app, actor).has_value(); });
}

void BM_MedicineDetailLongLedger(benchmark::State& state) {
  const app::Actor actor = actor_as(domain::Role::Store);
  const app::MedicineIdArgs args{*storage::parse_row_id(g_shop->facts.busy_medicine_id)};
  bench::time_calls(state, [&] { return app::medicine_detail(*g_shop->app, actor, args).has_value(); });
}

}  // namespace

int main(int argc, char** argv) {
  g_size = bench::take_shop_size(argc, argv);
  bool explain = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--explain") {
      explain = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;

  const auto folder = bench::default_shop_folder(g_size);
  std::fprintf(stderr, "shop: %s\n", folder.c_str());
  const auto started = Clock::now();
  bench::OpenedShop shop = bench::open_synthetic_shop(folder, g_size);
  std::fprintf(stderr, "shop ready in %.1f s\n", ms_between(started, Clock::now()) / 1000);
  g_shop = &shop;

  if (explain) {
    const app::Actor actor = actor_as(domain::Role::Cashier);
    for (const auto& c : search_cases()) {
      auto db = app::lock_db(*shop.app);
      bench::print_plans(**db, c.name, [&] {
        (void)app::search_medicines(**db, app::expiry_window_dates(),
                                    {c.q, c.filter, std::nullopt, c.limit, c.offset});
      });
    }
  }
  for (const auto& c : search_cases()) {
    benchmark::RegisterBenchmark((std::string("BM_ListMedicines/") + c.name).c_str(), BM_ListMedicines, c)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(c.offset > 0 || c.q.size() < 3 ? 20 : 100);
  }
  benchmark::RegisterBenchmark("BM_StockSummary", BM_StockSummary)->Unit(benchmark::kMillisecond)->Iterations(10);
  benchmark::RegisterBenchmark("BM_MedicineDetailLongLedger", BM_MedicineDetailLongLedger)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(100);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
