// The customer and khata reads against the synthetic shop: the customer list with and without
// the dues filter (as the command runs it: the shop's dues are read once and kept while the
// khata has no newer row), the billing screen's per-keystroke search, the list's search and the khata
// board (as its command builds it, in one read transaction). Each case runs beside its floor, the bare SQL of the same rows (the page's stored
// columns, the matching customers, or one pass over every balance where the call must know
// them all), and reports p50 and p95 of both and their ratio. The balances are kept beside the
// khata, so the dues list and the board also run beside the bare read of the kept balances of
// those who owe (the *Kept cases); the khata's sum stays as the floor it was measured against
// before. Before the runs, the query plans of the statements each read runs are printed.
//
//   customers_bench [shop size options, see synthetic_shop.hpp: 50,000 customers and
//                    1,000,000 khata rows by default] [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/customers/customer_reads.hpp"
#include "app/customers/khata_board.hpp"
#include "app/base/guards.hpp"
#include "bench_support.hpp"
#include "domain/dates.hpp"
#include "storage/customers/customer_store.hpp"
#include "storage/like_pattern.hpp"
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

// The list as the command runs it: under the lock, with the shop's dues kept between pages.
bool list_page(const storage::CustomerQuery& query) {
  return app::list_customers(*g_shop->app, app::Actor{}, app::ListCustomersArgs{query}).has_value();
}

// Steps through every row of the statement under the lock; false on a failure.
template <class... A>
bool read_all(std::string_view sql, const A&... args) {
  auto db = app::lock_db(*g_shop->app);
  return db && bench::step_all(**db, sql, args...);
}

constexpr std::string_view kStoredColumns =
    "SELECT id, name, phone, address, gstin, state_code, credit_limit, notes, active, version FROM customers ";
constexpr std::string_view kLive = "WHERE deleted_at IS NULL AND active = 1 ";
constexpr std::string_view kNameOrder = "ORDER BY name COLLATE NOCASE, phone LIMIT ?2 OFFSET ?3";

// Every customer's balance, once: what any read that picks customers by what they owe must do.
bool every_balance() {
  return read_all("SELECT customer_id, sum(amount) FROM khata GROUP BY customer_id HAVING sum(amount) > 0");
}

// The kept balance of every customer who owes, once.
bool every_kept_balance() {
  return read_all("SELECT customer_id, balance FROM customer_balances WHERE balance > 0");
}

// The stored columns of the customers a search text matches (digits: phones beginning with
// them; anything else: names containing it), without balances, visits or totals.
bool matching_customers(const std::string& q, std::string_view order_and_limit, std::int64_t limit) {
  const bool digits = !q.empty() && q.find_first_not_of("0123456789") == std::string::npos;
  const std::string sql = fmt::format(
      "{}{}AND {} {}", kStoredColumns, kLive,
      q.empty() ? "?1 = ''" : digits ? "phone GLOB ?1 || '*'" : "name LIKE '%' || ?1 || '%' ESCAPE '\\'",
      order_and_limit);
  return read_all(sql, digits ? q : storage::escape_like(q), limit, 0);
}

void BM_ListCustomers(benchmark::State& state) {
  std::int64_t page = 0;
  std::int64_t floor_page = 0;
  bench::time_against_floor(
      state,
      [&] {
        return list_page({"", false, 50, (page++ % 20) * 50});
      },
      [&] {
        return read_all(fmt::format("{}{}AND ?1 = '' {}", kStoredColumns, kLive, kNameOrder), "", 50,
                        (floor_page++ % 20) * 50);
      });
}

void BM_ListCustomersWithDues(benchmark::State& state) {
  bench::time_against_floor(
      state,
      [&] { return list_page({"", true, 50, 0}); },
      every_balance);
}

void BM_ListCustomersWithDuesKept(benchmark::State& state) {
  bench::time_against_floor(state, [&] { return list_page({"", true, 50, 0}); }, every_kept_balance);
}

// What the billing screen sends while someone types a name or a mobile number.
const std::vector<std::string> kKeystrokes = {"r",   "ra",     "ram",  "rame",  "ramesh", "9",
                                              "98",  "987",    "9876", "98765", "s",      "su",
                                              "sun", "sunita", "ku",   "kum",   ""};

void BM_SearchCustomers(benchmark::State& state) {
  std::size_t i = 0;
  bench::time_against_floor(
      state,
      [&] {
        return on_db([&](storage::Db& db) {
          return storage::search_counter_customers(db, kKeystrokes[i % kKeystrokes.size()]);
        });
      },
      [&] {
        return matching_customers(kKeystrokes[i++ % kKeystrokes.size()], "LIMIT ?2 OFFSET ?3", 30);
      });
}

void BM_SearchCustomersInList(benchmark::State& state) {
  std::size_t i = 0;
  bench::time_against_floor(
      state,
      [&] {
        return list_page({kKeystrokes[i % kKeystrokes.size()], false, 50, 0});
      },
      [&] { return matching_customers(kKeystrokes[i++ % kKeystrokes.size()], kNameOrder, 50); });
}

// The board as its command builds it: on a read connection, in one read transaction.
bool khata_board() { return app::khata_board(*g_shop->app, app::Actor{}).has_value(); }

void BM_KhataBoard(benchmark::State& state) { bench::time_against_floor(state, khata_board, every_balance); }

void BM_KhataBoardKept(benchmark::State& state) { bench::time_against_floor(state, khata_board, every_kept_balance); }

}  // namespace

BENCHMARK(BM_ListCustomers)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListCustomersWithDues)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListCustomersWithDuesKept)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCustomers)->Iterations(340)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCustomersInList)->Iterations(340)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KhataBoard)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KhataBoardKept)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const bench::ShopSize size = bench::take_shop_size(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::OpenedShop shop = bench::open_default_shop(size);
  g_shop = &shop;
  {
    auto db = app::lock_db(*shop.app);
    for (const char* q : {"ram", "98765", ""}) {
      bench::print_plans(**db, fmt::format("search_customers \"{}\"", q),
                         [&] { (void)storage::search_counter_customers(**db, q); });
      bench::print_plans(**db, fmt::format("list_customers q=\"{}\"", q), [&] {
        (void)storage::query_customer_page(**db, {q, false, 50, 0});
      });
    }
    bench::print_plans(**db, "list_customers with dues", [&] {
      (void)storage::query_customer_page(**db, {"", true, 50, 0});
    });
    bench::print_plans(**db, "khata_board", [&] {
      (void)app::build_khata_board(**db, domain::ist_date_from_ms(domain::now_ms()));
    });
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
