// The Today page's reads together, as an admin's first page asks them: the missing shop details,
// the backup status, the staff list, the stock summary, today's sales, and the khata and
// supplier dues totals. Timed once cold (the first page after the shop is opened) and then warm
// beside a floor: the bare SQL that any dues total must run (every khata and every supplier
// balance, once) plus the stock summary's one pass over the batches. The customers' balances
// are kept beside the khata, so the page also runs beside the same floor with the kept balances
// of those who owe in place of the khata's sum (BM_TodayWarmKept).
//
// Each card is also timed alone (warm), to show where the page's time goes.
//
//   today_bench [shop size options, see synthetic_shop.hpp] [--explain]
//               [buying side options (--suppliers= …): the shop with its buying side]
//               [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/auth/user_accounts.hpp"
#include "app/backup/backup_commands.hpp"
#include "app/customers/customer_reads.hpp"
#include "app/day_close/day_close.hpp"
#include "app/base/guards.hpp"
#include "app/medicines/medicine_search.hpp"
#include "app/purchases/supplier_accounts.hpp"
#include "app/settings/settings_ops.hpp"
#include "bench_support.hpp"
#include "synthetic_shop.hpp"

namespace {

using namespace rv;

bench::OpenedShop* g_shop = nullptr;

struct TodayCard {
  const char* name;
  bool (*read)(app::AppState&, const app::Actor&);
};

// Every figure of the page, each as its command runs it.
const TodayCard kTodayCards[] = {
    {"billing_missing", [](app::AppState& app, const app::Actor& actor) { return app::billing_missing(app, actor).has_value(); }},
    {"backup_status", [](app::AppState& app, const app::Actor& actor) { return app::backup_status(app, actor).has_value(); }},
    {"list_users", [](app::AppState& app, const app::Actor& actor) { return app::list_users(app, actor).has_value(); }},
    {"stock_summary", [](app::AppState& app, const app::Actor& actor) { return app::stock_summary(app, actor).has_value(); }},
    {"sales_today", [](app::AppState& app, const app::Actor& actor) { return app::sales_today(app, actor).has_value(); }},
    {"customers with dues",
     [](app::AppState& app, const app::Actor& actor) {
       return app::list_customers(app, actor, app::ListCustomersArgs{{"", true, 1, 0}}).has_value();
     }},
    {"suppliers with dues",
     [](app::AppState& app, const app::Actor& actor) {
       return app::list_suppliers(app, actor, app::ListSuppliersArgs{{"", true, false, 1, 0}}).has_value();
     }},
};

bool today_page() {
  const app::Actor actor{};
  for (const TodayCard& card : kTodayCards) {
    if (!card.read(*g_shop->app, actor)) return false;
  }
  return true;
}

// Each card alone, warm: where the page's time goes.
void print_today_cards() {
  const app::Actor actor{};
  for (const TodayCard& card : kTodayCards) {
    std::vector<double> samples;
    for (int i = 0; i < 10; ++i) {
      const auto start = bench::Clock::now();
      if (!card.read(*g_shop->app, actor)) return;
      samples.push_back(bench::ms_between(start, bench::Clock::now()));
    }
    std::fprintf(stderr, "  %-20s p50 %7.2f ms, p95 %7.2f ms\n", card.name, bench::percentile(samples, 0.50),
                 bench::percentile(samples, 0.95));
  }
}

// The query plans of every statement the page runs, on whichever read connection each card
// takes: all of them are traced.
void print_today_plans() {
  app::AppState& app = *g_shop->app;
  std::vector<storage::Db*> readers;
  {
    std::vector<storage::ReadLease> leases;
    for (std::size_t i = 0; i < storage::kReadConnections; ++i) {
      auto lease = app.reads.lend();
      if (!lease) return;
      readers.push_back(&**lease);
      leases.push_back(std::move(*lease));
    }
  }
  std::vector<std::string> ran;
  for (storage::Db* db : readers) sqlite3_trace_v2(db->raw(), SQLITE_TRACE_STMT, bench::detail::collect_statement, &ran);
  (void)today_page();
  for (storage::Db* db : readers) sqlite3_trace_v2(db->raw(), 0, nullptr, nullptr);
  auto lease = app.reads.lend();
  if (!lease) return;
  for (const std::string& sql : ran) {
    auto plan = (*lease)->prepare_uncached("EXPLAIN QUERY PLAN " + sql);
    if (!plan) continue;
    std::printf("-- %.160s%s\n", sql.c_str(), sql.size() > 160 ? "…" : "");
    while (plan->step().value_or(false)) std::printf("   %s\n", plan->text(3).c_str());
  }
}

template <class... A>
bool read_all(std::string_view sql, const A&... args) {
  auto db = app::lock_db(*g_shop->app);
  if (!db) return false;
  auto stmt = (*db)->prepare(sql);
  if (!stmt) return false;
  stmt->bind_all(args...);
  while (true) {
    auto more = stmt->step();
    if (!more) return false;
    if (!*more) return true;
  }
}

bool other_bare_reads() {
  return read_all("SELECT supplier_id, sum(amount) FROM supplier_ledger GROUP BY supplier_id HAVING sum(amount) > 0") &&
         read_all("SELECT count(*), sum(qty_units) FROM batches WHERE deleted_at IS NULL AND qty_units > 0");
}

bool bare_reads() {
  return read_all("SELECT customer_id, sum(amount) FROM khata GROUP BY customer_id HAVING sum(amount) > 0") &&
         other_bare_reads();
}

bool bare_reads_kept() {
  return read_all("SELECT customer_id, balance FROM customer_balances WHERE balance > 0") && other_bare_reads();
}

void BM_TodayWarm(benchmark::State& state) { bench::time_against_floor(state, today_page, bare_reads); }
void BM_TodayWarmKept(benchmark::State& state) { bench::time_against_floor(state, today_page, bare_reads_kept); }

}  // namespace

BENCHMARK(BM_TodayWarm)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TodayWarmKept)->Iterations(30)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const bench::ShopSize size = bench::take_shop_size(argc, argv);
  const bool explain = bench::take_flag(argc, argv, "--explain");
  // With any of the buying side's options, the shop with its suppliers and their ledger.
  const int before_buying = argc;
  const bench::BuyingSize buying = bench::take_buying_size(argc, argv);
  const bool with_buying = argc != before_buying;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  auto started = bench::Clock::now();
  bench::OpenedShop shop = with_buying ? bench::open_buying_shop(size, buying) : bench::open_default_shop(size);
  std::fprintf(stderr, "shop ready in %.1f s\n", bench::ms_between(started, bench::Clock::now()) / 1000);
  g_shop = &shop;
  started = bench::Clock::now();
  const bool cold = today_page();
  std::fprintf(stderr, "today cold (first page after opening): %.1f ms%s\n", bench::ms_between(started, bench::Clock::now()),
               cold ? "" : " (a read failed)");
  if (!cold) return 1;
  print_today_cards();
  if (explain) print_today_plans();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
