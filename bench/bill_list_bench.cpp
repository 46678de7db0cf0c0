// The bills list on the synthetic shop as its chips and search ask for it (a page of 100,
// newest first, with the count and the posted amount of every match), each case beside its
// floor, the bare SQL of the same bills:
//   today, yesterday        the bills of the dates, ids only, from the date index;
//   before the first bill   the Today chip of a morning with no bill yet (the day after the
//                           shop's last bill): the same floor, which finds nothing;
//   30 days + two letters   the bills of the dates, ids only;
//   30 days + a bill number a search that matches one bill: the same floor;
//   all, first page / page 5  the ids of the page, newest first.
// Reports p50/p95 of both in milliseconds and their ratios; --explain prints the plans of the
// statements each case runs. The shop is only read.
//
//   bill_list_bench [shop size options, see synthetic_shop.hpp] [--explain] [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/frame/guards.hpp"
#include "app/sales/sale_list.hpp"
#include "bench_support.hpp"
#include "domain/dates.hpp"
#include "synthetic_shop.hpp"

namespace {

using namespace rv;

bench::OpenedShop* g_shop = nullptr;
constexpr std::int64_t kPage = 100;  // the screen's page

std::string g_today, g_last_bill_date, g_bill_no;

std::string days_after(const std::string& date, std::int64_t days) {
  return domain::format_date(*domain::civil_from_days(domain::days_from_civil(*domain::parse_date(date)) + days));
}

// Steps every row of the statement under the lock; false on a failure.
template <class... A>
bool read_all(std::string_view sql, const A&... args) {
  auto db = app::lock_db(*g_shop->app);
  return db && bench::step_all(**db, sql, args...);
}

bool list(const storage::SaleQuery& query) {
  return app::list_sales(*g_shop->app, app::Actor{}, app::ListSalesArgs{query}).has_value();
}

storage::SaleQuery range(std::string from, std::string to, std::string q = "", std::int64_t offset = 0) {
  storage::SaleQuery query;
  query.from = std::move(from);
  query.to = std::move(to);
  query.q = std::move(q);
  query.limit = kPage;
  query.offset = offset;
  return query;
}

bool dates_floor(const std::string& from, const std::string& to) {
  return read_all("SELECT id FROM sales WHERE bill_date >= ?1 AND (?2 = '' OR bill_date <= ?2)", from, to);
}

void run_range(benchmark::State& state, const storage::SaleQuery& query) {
  bench::time_against_floor(state, [&] { return list(query); }, [&] { return dates_floor(query.from, query.to); });
}

void BM_Today(benchmark::State& state) { run_range(state, range(g_today, "")); }
void BM_Yesterday(benchmark::State& state) {
  const std::string yesterday = days_after(g_today, -1);
  run_range(state, range(yesterday, yesterday));
}
void BM_BeforeTheFirstBill(benchmark::State& state) { run_range(state, range(days_after(g_last_bill_date, 1), "")); }

// Two letters typed in the search of the last 30 days, as the bills screen sends them.
const std::vector<std::string> kTwoLetters = {"ra", "su", "98", "me", "ku", "sy", "an", "70"};

void BM_ThirtyDaysTwoLetters(benchmark::State& state) {
  const std::string from = days_after(g_today, -29);
  std::size_t i = 0;
  bench::time_against_floor(
      state, [&] { return list(range(from, "", kTwoLetters[i++ % kTwoLetters.size()])); },
      [&] { return dates_floor(from, ""); });
}

void BM_ThirtyDaysBillNumber(benchmark::State& state) { run_range(state, range(days_after(g_today, -29), "", g_bill_no)); }

void run_all(benchmark::State& state, std::int64_t offset) {
  bench::time_against_floor(
      state, [&] { return list(range("", "", "", offset)); },
      [&] { return read_all("SELECT id FROM sales ORDER BY created_at DESC LIMIT ?1 OFFSET ?2", kPage, offset); });
}

void BM_AllFirstPage(benchmark::State& state) { run_all(state, 0); }
void BM_AllFifthPage(benchmark::State& state) { run_all(state, 4 * kPage); }

}  // namespace

BENCHMARK(BM_Today)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Yesterday)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeforeTheFirstBill)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThirtyDaysTwoLetters)->Iterations(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThirtyDaysBillNumber)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllFirstPage)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllFifthPage)->Iterations(30)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const bench::ShopSize size = bench::take_shop_size(argc, argv);
  const bool explain = bench::take_flag(argc, argv, "--explain");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::OpenedShop shop = bench::open_default_shop(size);
  g_shop = &shop;
  g_today = domain::format_date(domain::ist_date_from_ms(domain::now_ms()));
  {
    auto db = app::lock_db(*shop.app);
    g_last_bill_date = (*db)->query_text("SELECT max(bill_date) FROM sales").value_or(std::nullopt).value_or(g_today);
    // A bill of ten days ago, looked up by its number.
    g_bill_no = (*db)->query_text("SELECT bill_no FROM sales WHERE bill_date = ?1 ORDER BY created_at LIMIT 1",
                                  days_after(g_today, -10))
                    .value_or(std::nullopt)
                    .value_or("none");
    std::fprintf(stderr, "bills today: %lld, the bill looked up: %s\n",
                 static_cast<long long>((*db)->query_int("SELECT count(*) FROM sales WHERE bill_date = ?1", g_today)
                                            .value_or(-1)),
                 g_bill_no.c_str());
    if (explain) {
      const std::vector<std::pair<const char*, storage::SaleQuery>> cases = {
          {"today", range(g_today, "")},
          {"yesterday", range(days_after(g_today, -1), days_after(g_today, -1))},
          {"before the first bill", range(days_after(g_last_bill_date, 1), "")},
          {"30 days, two letters", range(days_after(g_today, -29), "", "ra")},
          {"all, page 5", range("", "", "", 4 * kPage)},
      };
      for (const auto& [label, query] : cases) {
        bench::print_plans(**db, label, [&] { (void)storage::query_sale_page(**db, query); });
      }
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
