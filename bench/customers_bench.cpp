// The customer and khata reads against a grown shop: the customer list with and without the
// dues filter, the billing screen's per-keystroke search, and the khata board. Each figure is
// one call on the program's connection settings over a real SQLCipher file; p50 and p95 are
// reported as counters. Before the runs, the query plans of the per-keystroke queries are
// printed (EXPLAIN QUERY PLAN of the statements as the calls bind them).
//
//   customers_bench [--customers=50000] [--khata=1000000] [benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/customers/customer_store.hpp"
#include "app/customers/khata_board.hpp"
#include "synthetic_shop.hpp"

namespace {

using rv::bench::SyntheticShop;

std::unique_ptr<SyntheticShop> g_shop;

// Times each call and reports the 50th and 95th percentiles in milliseconds.
template <class F>
void timed(benchmark::State& state, F&& call) {
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    call();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::ranges::sort(ms);
  auto at = [&](double q) {
    return ms[std::min(ms.size() - 1,
                       static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
  };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p95_ms"] = at(0.95);
}

void BM_ListCustomers(benchmark::State& state) {
  std::int64_t page = 0;
  timed(state, [&] {
    auto rows = rv::app::query_customer_page(g_shop->db(), {"", false, 50, (page++ % 20) * 50});
    if (!rows) state.SkipWithError("list failed");
  });
}

void BM_ListCustomersWithDues(benchmark::State& state) {
  timed(state, [&] {
    auto rows = rv::app::query_customer_page(g_shop->db(), {"", true, 50, 0});
    if (!rows) state.SkipWithError("list failed");
  });
}

// What the billing screen sends while someone types a name or a mobile number.
const std::vector<std::string> kKeystrokes = {"r",   "ra",     "ram",  "rame",  "ramesh", "9",
                                              "98",  "987",    "9876", "98765", "s",      "su",
                                              "sun", "sunita", "ku",   "kum",   ""};

void BM_SearchCustomers(benchmark::State& state) {
  std::size_t i = 0;
  timed(state, [&] {
    auto rows =
        rv::app::search_counter_customers(g_shop->db(), kKeystrokes[i++ % kKeystrokes.size()]);
    if (!rows) state.SkipWithError("search failed");
  });
}

void BM_SearchCustomersInList(benchmark::State& state) {
  std::size_t i = 0;
  timed(state, [&] {
    auto rows = rv::app::query_customer_page(g_shop->db(),
                                             {kKeystrokes[i++ % kKeystrokes.size()], false, 50, 0});
    if (!rows) state.SkipWithError("search failed");
  });
}

void BM_KhataBoard(benchmark::State& state) {
  const auto today = rv::domain::ist_date_from_ms(rv::domain::now_ms());
  timed(state, [&] {
    auto board = rv::app::build_khata_board(g_shop->db(), today);
    if (!board) state.SkipWithError("board failed");
    benchmark::DoNotOptimize(board);
  });
}

// The statements one call runs, with their parameters written in.
std::vector<std::string> g_traced;
int trace_statement(unsigned, void*, void* stmt, void*) {
  if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt))) {
    g_traced.emplace_back(sql);
    sqlite3_free(sql);
  }
  return 0;
}

void print_plans(const char* label, auto&& call) {
  rv::storage::Db& db = g_shop->db();
  g_traced.clear();
  sqlite3_trace_v2(db.raw(), SQLITE_TRACE_STMT, trace_statement, nullptr);
  call();
  sqlite3_trace_v2(db.raw(), 0, nullptr, nullptr);
  std::printf("== %s\n", label);
  for (const std::string& sql : std::vector<std::string>(g_traced)) {
    auto plan = db.prepare_uncached("EXPLAIN QUERY PLAN " + sql);
    if (!plan) continue;
    std::printf("-- %.110s%s\n", sql.c_str(), sql.size() > 110 ? "…" : "");
    while (*plan->step()) std::printf("   %s\n", plan->text(3).c_str());
  }
}

std::int64_t take_flag(int& argc, char** argv, const char* name, std::int64_t fallback) {
  const std::size_t len = std::strlen(name);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], name, len) == 0 && argv[i][len] == '=') {
      const std::int64_t value = std::atoll(argv[i] + len + 1);
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      return value;
    }
  }
  return fallback;
}

}  // namespace

BENCHMARK(BM_ListCustomers)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListCustomersWithDues)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCustomers)->Iterations(340)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCustomersInList)->Iterations(340)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KhataBoard)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const std::int64_t customers = take_flag(argc, argv, "--customers", 50'000);
  const std::int64_t khata = take_flag(argc, argv, "--khata", 1'000'000);
  benchmark::Initialize(&argc, argv);
  const auto start = std::chrono::steady_clock::now();
  g_shop = std::make_unique<SyntheticShop>();
  g_shop->grow_customers(customers, khata);
  std::printf("shop: %lld customers, %lld khata rows, grown in %.1f s\n",
              static_cast<long long>(customers), static_cast<long long>(khata),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  print_plans("search_customers \"ram\"",
              [] { (void)rv::app::search_counter_customers(g_shop->db(), "ram"); });
  print_plans("search_customers \"98765\"",
              [] { (void)rv::app::search_counter_customers(g_shop->db(), "98765"); });
  print_plans("list_customers q=\"ram\"", [] {
    (void)rv::app::query_customer_page(g_shop->db(), {"ram", false, 50, 0});
  });
  print_plans("list_customers q=\"98765\"", [] {
    (void)rv::app::query_customer_page(g_shop->db(), {"98765", false, 50, 0});
  });
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_shop.reset();
  return 0;
}
