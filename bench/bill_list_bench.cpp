// The bills list on the synthetic shop as its chips and search ask for it (a page of 100,
// newest first, with the count and the posted amount of every match), each case beside its
// floor: the list's count and page as bare SQL, a range of dates read from the date index (the
// way that finds a range's bills without passing the rest), all of them from the index of the
// moments they were made. The cases: today and yesterday; before the first bill (the Today
// chip of a morning with no bill yet: the day after the shop's last bill); the last 30 days
// with two letters typed, and with a bill's number (one match); all bills, first and fifth
// page.
// Reports p50/p95 of both in milliseconds and their ratios; --explain prints the plans of the
// statements each case runs. The shop is only read.
//
//   bill_list_bench [shop size options, see synthetic_shop.hpp] [--explain] [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/base/guards.hpp"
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

// The list's count and page as bare SQL; with dates, over the date index.
bool bare_list(const storage::SaleQuery& q) {
  const std::string where = fmt::format(
      "s.deleted_at IS NULL AND s.bill_date >= ?1 AND (?2 = '' OR s.bill_date <= ?2) AND (?3 = '' OR "
      "s.bill_no LIKE '%' || ?3 || '%' OR s.customer_name LIKE '%' || ?3 || '%' OR s.customer_phone LIKE ?3 || '%' "
      "OR s.patient_name LIKE '%' || ?3 || '%')");
  const std::string_view from = q.from.empty() ? "sales s" : "sales s INDEXED BY sales_date";
  return read_all(fmt::format("SELECT count(*), coalesce(sum(CASE WHEN s.status = 'posted' THEN s.grand_total END), "
                              "0) FROM {} WHERE {}",
                              from, where),
                  q.from, q.to, q.q) &&
         read_all(fmt::format("SELECT s.id, s.bill_no, s.bill_date, s.created_at, u.display_name, s.status, "
                              "s.customer_name, s.customer_phone, (SELECT count(*) FROM sale_lines l WHERE l.sale_id = "
                              "s.id), s.grand_total, s.credit, (SELECT coalesce(sum(r.total), 0) FROM sale_returns r "
                              "WHERE r.sale_id = s.id AND r.deleted_at IS NULL) FROM {} LEFT JOIN users u ON u.id = "
                              "s.created_by WHERE {} ORDER BY s.created_at DESC, s.rowid DESC LIMIT ?4 OFFSET ?5",
                              from, where),
                  q.from, q.to, q.q, q.limit, q.offset);
}

void run_case(benchmark::State& state, const storage::SaleQuery& query) {
  bench::time_against_floor(state, [&] { return list(query); }, [&] { return bare_list(query); });
}

void BM_Today(benchmark::State& state) { run_case(state, range(g_today, "")); }
void BM_Yesterday(benchmark::State& state) {
  const std::string yesterday = days_after(g_today, -1);
  run_case(state, range(yesterday, yesterday));
}
void BM_BeforeTheFirstBill(benchmark::State& state) { run_case(state, range(days_after(g_last_bill_date, 1), "")); }

// Two letters typed in the search of the last 30 days, as the bills screen sends them.
const std::vector<std::string> kTwoLetters = {"ra", "su", "98", "me", "ku", "sy", "an", "70"};

void BM_ThirtyDaysTwoLetters(benchmark::State& state) {
  const std::string from = days_after(g_today, -29);
  std::size_t i = 0, j = 0;
  bench::time_against_floor(
      state, [&] { return list(range(from, "", kTwoLetters[i++ % kTwoLetters.size()])); },
      [&] { return bare_list(range(from, "", kTwoLetters[j++ % kTwoLetters.size()])); });
}

void BM_ThirtyDaysBillNumber(benchmark::State& state) { run_case(state, range(days_after(g_today, -29), "", g_bill_no)); }

void BM_AllFirstPage(benchmark::State& state) { run_case(state, range("", "")); }
void BM_AllFifthPage(benchmark::State& state) { run_case(state, range("", "", "", 4 * kPage)); }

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
