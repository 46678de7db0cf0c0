// The support tab's health check against the synthetic shop: collect_support_facts holds the
// database lock while it reads every page (quick_check, the cipher's integrity check), walks
// the audit chain, re-adds the ledgers and counts sixteen tables. Reported as p50/p95 of the
// time under the lock, and its ratio to a floor measured in the same run: the two integrity
// pragmas alone on the same connection.
//
//   support_check_bench [shop size options, see synthetic_shop.hpp; the default shop is
//                        about 1.7 GB] [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "app/base/guards.hpp"
#include "app/support/support_facts.hpp"
#include "bench_support.hpp"
#include "storage/connection.hpp"
#include "synthetic_shop.hpp"

namespace {

using namespace rv;

bench::OpenedShop* g_shop = nullptr;

void BM_SupportCheck(benchmark::State& state) {
  std::vector<double> floor;
  std::vector<double> samples;
  for (auto _ : state) {
    {
      auto db = app::lock_db(*g_shop->app);
      const auto start = bench::Clock::now();
      const bool sound = db && storage::check_integrity(**db).has_value();
      floor.push_back(bench::ms_between(start, bench::Clock::now()));
      if (!sound) return state.SkipWithError("the integrity check failed");
    }
    const auto start = bench::Clock::now();
    auto facts = app::collect_support_facts(*g_shop->app);
    samples.push_back(bench::ms_between(start, bench::Clock::now()));
    if (!facts || !facts->integrity_ok) return state.SkipWithError("the support check failed");
  }
  bench::report_percentiles(state, samples);
  const double floor_p50 = bench::percentile(floor, 0.5);
  state.counters["floor_p50_ms"] = floor_p50;
  state.counters["x_floor"] = floor_p50 > 0 ? bench::percentile(samples, 0.5) / floor_p50 : 0.0;
}

}  // namespace

BENCHMARK(BM_SupportCheck)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const bench::ShopSize size = bench::take_shop_size(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const auto folder = bench::default_shop_folder(size);
  std::fprintf(stderr, "shop: %s\n", folder.c_str());
  bench::OpenedShop shop = bench::open_synthetic_shop(folder, size);
  g_shop = &shop;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
