// The Today page's reads together, as an admin's first page asks them: the missing shop details,
// the backup status, the staff list, the stock summary, today's sales, and the khata and
// supplier dues totals. Timed once cold (the first page after the shop is opened) and then warm
// beside a floor: the bare SQL that any dues total must run (every khata and every supplier
// balance, once) plus the stock summary's one pass over the batches.
//
//   today_bench [shop size options, see synthetic_shop.hpp] [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/auth/user_accounts.hpp"
#include "app/backup/backup_commands.hpp"
#include "app/customers/customer_reads.hpp"
#include "app/day_close/day_close.hpp"
#include "app/frame/guards.hpp"
#include "app/medicines/medicine_search.hpp"
#include "app/purchases/supplier_accounts.hpp"
#include "app/settings/settings_ops.hpp"
#include "bench_support.hpp"
#include "synthetic_shop.hpp"

namespace {

using namespace rv;

bench::OpenedShop* g_shop = nullptr;

// Every figure of the page, each as its command runs it (under the lock, one at a time).
bool today_page() {
  app::AppState& app = *g_shop->app;
  const app::Actor actor{};
  return app::billing_missing(app, actor).has_value() && app::backup_status(app, actor).has_value() &&
         app::list_users(app, actor).has_value() && app::stock_summary(app, actor).has_value() &&
         app::sales_today(app, actor).has_value() &&
         app::list_customers(app, actor, app::ListCustomersArgs{{"", true, 1, 0}}).has_value() &&
         app::list_suppliers(app, actor, app::ListSuppliersArgs{{"", true, false, 1, 0}}).has_value();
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

bool bare_reads() {
  return read_all("SELECT customer_id, sum(amount) FROM khata GROUP BY customer_id HAVING sum(amount) > 0") &&
         read_all("SELECT supplier_id, sum(amount) FROM supplier_ledger GROUP BY supplier_id HAVING sum(amount) > 0") &&
         read_all("SELECT count(*), sum(qty_units) FROM batches WHERE deleted_at IS NULL AND qty_units > 0");
}

void BM_TodayWarm(benchmark::State& state) { bench::time_against_floor(state, today_page, bare_reads); }

}  // namespace

BENCHMARK(BM_TodayWarm)->Iterations(30)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const bench::ShopSize size = bench::take_shop_size(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const auto folder = bench::default_shop_folder(size);
  std::fprintf(stderr, "shop: %s\n", folder.c_str());
  auto started = bench::Clock::now();
  bench::OpenedShop shop = bench::open_synthetic_shop(folder, size);
  std::fprintf(stderr, "shop ready in %.1f s\n", bench::ms_between(started, bench::Clock::now()) / 1000);
  g_shop = &shop;
  started = bench::Clock::now();
  const bool cold = today_page();
  std::fprintf(stderr, "today cold (first page after opening): %.1f ms%s\n", bench::ms_between(started, bench::Clock::now()),
               cold ? "" : " (a read failed)");
  if (!cold) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
