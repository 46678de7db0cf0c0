// The customer and khata reads against the synthetic shop: the customer list with and without
// the dues filter, the billing screen's per-keystroke search, and the khata board. Each figure
// is one call on the program's connection settings over a real SQLCipher file; p50 and p95 are
// reported as counters. Before the runs, the query plans of the per-keystroke queries are
// printed.
//
//   customers_bench [shop size options, see synthetic_shop.hpp: 50,000 customers and
//                    1,000,000 khata rows by default] [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/customers/customer_store.hpp"
#include "app/customers/khata_board.hpp"
#include "app/frame/guards.hpp"
#include "bench_support.hpp"
#include "domain/dates.hpp"
#include "synthetic_shop.hpp"

namespace {

using namespace rv;

bench::OpenedShop* g_shop = nullptr;

// Runs the read on the shop's connection, under its lock as a command would.
template <class F>
bool on_db(F&& read) {
  auto db = app::lock_db(*g_shop->app);
  return db && read(**db).has_value();
}

void BM_ListCustomers(benchmark::State& state) {
  std::int64_t page = 0;
  bench::time_calls(state, [&] {
    return on_db([&](storage::Db& db) { return app::query_customer_page(db, {"", false, 50, (page++ % 20) * 50}); });
  });
}

void BM_ListCustomersWithDues(benchmark::State& state) {
  bench::time_calls(state, [&] {
    return on_db([&](storage::Db& db) { return app::query_customer_page(db, {"", true, 50, 0}); });
  });
}

// What the billing screen sends while someone types a name or a mobile number.
const std::vector<std::string> kKeystrokes = {"r",   "ra",     "ram",  "rame",  "ramesh", "9",
                                              "98",  "987",    "9876", "98765", "s",      "su",
                                              "sun", "sunita", "ku",   "kum",   ""};

void BM_SearchCustomers(benchmark::State& state) {
  std::size_t i = 0;
  bench::time_calls(state, [&] {
    return on_db([&](storage::Db& db) {
      return app::search_counter_customers(db, kKeystrokes[i++ % kKeystrokes.size()]);
    });
  });
}

void BM_SearchCustomersInList(benchmark::State& state) {
  std::size_t i = 0;
  bench::time_calls(state, [&] {
    return on_db([&](storage::Db& db) {
      return app::query_customer_page(db, {kKeystrokes[i++ % kKeystrokes.size()], false, 50, 0});
    });
  });
}

void BM_KhataBoard(benchmark::State& state) {
  const auto today = domain::ist_date_from_ms(domain::now_ms());
  bench::time_calls(state, [&] {
    return on_db([&](storage::Db& db) { return app::build_khata_board(db, today); });
  });
}

}  // namespace

BENCHMARK(BM_ListCustomers)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListCustomersWithDues)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCustomers)->Iterations(340)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCustomersInList)->Iterations(340)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KhataBoard)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const bench::ShopSize size = bench::take_shop_size(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const auto folder = bench::default_shop_folder(size);
  std::fprintf(stderr, "shop: %s\n", folder.c_str());
  const auto started = bench::Clock::now();
  bench::OpenedShop shop = bench::open_synthetic_shop(folder, size);
  std::fprintf(stderr, "shop ready in %.1f s\n", bench::ms_between(started, bench::Clock::now()) / 1000);
  g_shop = &shop;
  {
    auto db = app::lock_db(*shop.app);
    for (const char* q : {"ram", "98765"}) {
      bench::print_plans(**db, fmt::format("search_customers \"{}\"", q),
                         [&] { (void)app::search_counter_customers(**db, q); });
      bench::print_plans(**db, fmt::format("list_customers q=\"{}\"", q),
                         [&] { (void)app::query_customer_page(**db, {q, false, 50, 0}); });
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
