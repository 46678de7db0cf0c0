// The day close on a shop with three years of bills: the preview the screen reads when it opens
// and after every close, and the close itself (here a re-close of the same day, which writes
// the row and its audit entry each time). The busy day is today. Each runs interleaved with its
// floor, the bare SQL of the same rows: the day's bills and their payments read row by row for
// the preview, and the same reads plus a plain UPDATE of the close row in one transaction for
// the close. Reports p50/p95 of both in milliseconds and their ratios.
//
// The shop is made here, by plain inserts of the rows the figures read (bills with their
// payments, returns, khata collections, supplier payments), spread over --days=1095 days at
// --bills=250 bills a day and --busy=900 bills today. --explain prints the query plans.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/day_close/day_close.hpp"
#include "app/base/test_app_state.hpp"
#include "bench_support.hpp"
#include "domain/dates.hpp"
#include "storage/day_close/day_close_store.hpp"
#include "storage/sqlite.hpp"

namespace {

using namespace rv;
using bench::Clock;

struct Size {
  std::int64_t days = 1095;
  std::int64_t bills = 250;
  std::int64_t busy = 900;
};

Size g_size;
std::shared_ptr<app::AppState> g_app;
app::Actor g_actor;
std::string g_today;
bool g_explain = false;

void check(bool ok, std::string_view what) {
  if (!ok) throw std::runtime_error(std::string(what));
}

std::string date_before(const domain::Date& today, std::int64_t days) {
  return domain::format_date(*domain::civil_from_days(domain::days_from_civil(today) - days));
}

// Ids in the stored UUID form, numbered.
std::string fmt_id(std::int64_t n) { return fmt::format("00000000-0000-7000-8000-{:012}", n); }

// Plain inserts: the scale-ready columns filled with fixed values, no change log.
void fill(storage::Db& db) {
  const auto today = domain::ist_date_from_ms(domain::now_ms());
  g_today = domain::format_date(today);
  const std::string user = g_actor.user_id.text();
  check(db.execute("INSERT INTO users (id, org_id, branch_id, device_id, created_at, updated_at, username, "
                   "display_name, role, password_hash) VALUES (?1, 'o', 'b', 'd', 0, 0, 'owner', 'Ravi', 'admin', 'x')",
                   user).has_value(),
        "user");
  check(db.execute("INSERT INTO customers (id, org_id, branch_id, device_id, created_at, updated_at, name) "
                   "VALUES ('c0', 'o', 'b', 'd', 0, 0, 'Asha')").has_value(),
        "customer");
  check(db.execute("INSERT INTO suppliers (id, org_id, branch_id, device_id, created_at, updated_at, name) "
                   "VALUES ('s0', 'o', 'b', 'd', 0, 0, 'Agency')").has_value(),
        "supplier");
  auto tx = storage::Transaction::begin(db);
  check(tx.has_value(), "begin");
  std::int64_t n = 0;
  const auto id = [&] { return fmt_id(++n); };
  for (std::int64_t day = g_size.days - 1; day >= 0; --day) {
    const std::string date = date_before(today, day);
    const std::int64_t bills = day == 0 ? g_size.busy : g_size.bills;
    for (std::int64_t b = 0; b < bills; ++b) {
      const std::string sale = id();
      const std::int64_t total = 10000 + (b % 37) * 500;
      check(db.execute("INSERT INTO sales (id, org_id, branch_id, device_id, created_at, updated_at, request_id, "
                       "bill_no, fy, bill_date, supply, gross, discount, taxable, cgst, sgst, igst, round_off, "
                       "grand_total, paid, credit) VALUES (?1, 'o', 'b', 'd', 0, 0, ?1, ?1, '2526', ?2, 'no_tax', ?3, "
                       "0, ?3, 0, 0, 0, 0, ?3, ?3, 0)",
                       sale, date, total).has_value(),
            "sale");
      const char* mode = b % 3 == 0 ? "upi" : b % 7 == 0 ? "card" : "cash";
      check(db.execute("INSERT INTO sale_payments (id, org_id, branch_id, device_id, created_at, updated_at, sale_id, "
                       "mode, amount) VALUES (?1, 'o', 'b', 'd', 0, 0, ?2, ?3, ?4)",
                       id(), sale, mode, total).has_value(),
            "payment");
      if (b % 50 == 0) {
        check(db.execute("INSERT INTO sale_returns (id, org_id, branch_id, device_id, created_at, updated_at, "
                         "request_id, return_no, fy, return_date, sale_id, reason, gross, discount, taxable, cgst, "
                         "sgst, igst, round_off, total, refunded, refund_mode) VALUES (?1, 'o', 'b', 'd', 0, 0, ?1, ?1, "
                         "'2526', ?2, ?3, 'x', 500, 0, 500, 0, 0, 0, 0, 500, 500, 'cash')",
                         id(), date, sale).has_value(),
              "return");
      }
      if (b % 10 == 0) {
        check(db.execute("INSERT INTO khata (id, org_id, branch_id, device_id, created_at, updated_at, customer_id, "
                         "entry_date, kind, amount, mode) VALUES (?1, 'o', 'b', 'd', 0, 0, 'c0', ?2, 'payment', -2000, "
                         "'cash')",
                         id(), date).has_value(),
              "khata");
      }
    }
    check(db.execute("INSERT INTO supplier_ledger (id, org_id, branch_id, device_id, created_at, updated_at, "
                     "supplier_id, entry_date, kind, amount, mode) VALUES (?1, 'o', 'b', 'd', 0, 0, 's0', ?2, "
                     "'payment', -50000, 'cash')",
                     id(), date).has_value(),
          "supplier payment");
  }
  check(tx->commit().has_value(), "commit");
}

// The floor of the preview: the day's bills and their payments, row by row.
bool raw_day_rows(storage::Db& db) {
  auto bills = db.prepare("SELECT grand_total FROM sales WHERE bill_date = ?1");
  auto pays = db.prepare("SELECT p.mode, p.amount FROM sales s JOIN sale_payments p ON p.sale_id = s.id WHERE s.bill_date = ?1");
  if (!bills || !pays) return false;
  std::int64_t sum = 0;
  bills->bind_all(g_today);
  while (*bills->step()) sum += bills->int64(0);
  pays->bind_all(g_today);
  while (*pays->step()) sum += pays->int64(1);
  benchmark::DoNotOptimize(sum);
  return true;
}

app::DayClosePreview preview() {
  auto p = app::day_close_preview(*g_app, g_actor, {g_today});
  if (!p) throw std::runtime_error(p.error().message);
  return *p;
}

void BM_DayClosePreview(benchmark::State& state) {
  std::vector<double> call, floor;
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(preview());
    call.push_back(bench::ms_between(start, Clock::now()));
    auto db = app::lock_db(*g_app);
    start = Clock::now();
    check(raw_day_rows(**db), "floor");
    floor.push_back(bench::ms_between(start, Clock::now()));
  }
  bench::report_percentiles(state, call);
  bench::report_percentiles(state, floor, "floor_");
  state.counters["ratio_p50"] = bench::percentile(call, 0.5) / bench::percentile(floor, 0.5);
  state.counters["ratio_p95"] = bench::percentile(call, 0.95) / bench::percentile(floor, 0.95);
}

void BM_CloseDay(benchmark::State& state) {
  std::vector<double> call, floor;
  for (auto _ : state) {
    const app::DayClosePreview p = preview();
    const std::optional<std::int64_t> version = p.closed ? std::optional(p.closed->version) : std::nullopt;
    const app::CloseDayInput in{"", p.opening_cash, p.expected_cash, 0, "Counted twice", p.day.cash_net, version};
    auto start = Clock::now();
    auto closed = app::close_day(*g_app, g_actor, {in});
    call.push_back(bench::ms_between(start, Clock::now()));
    if (!closed) {
      state.SkipWithError(closed.error().message.c_str());
      return;
    }
    auto db = app::lock_db(*g_app);
    start = Clock::now();
    auto tx = storage::Transaction::begin(**db);
    check(tx && raw_day_rows(**db) &&
              (*db)->execute("UPDATE day_closes SET note = 'x', updated_at = ?2, version = version + 1 WHERE id = ?1",
                             closed->id.text(), domain::now_ms()) &&
              tx->commit(),
          "floor");
    floor.push_back(bench::ms_between(start, Clock::now()));
  }
  bench::report_percentiles(state, call);
  bench::report_percentiles(state, floor, "floor_");
  state.counters["ratio_p50"] = bench::percentile(call, 0.5) / bench::percentile(floor, 0.5);
  state.counters["ratio_p95"] = bench::percentile(call, 0.95) / bench::percentile(floor, 0.95);
}


// --days= --bills= --busy= --explain, taken out of argv.
void take_options(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&](std::string_view name) { return std::atoll(std::string(a.substr(name.size())).c_str()); };
    if (a.starts_with("--days=")) g_size.days = value("--days=");
    else if (a.starts_with("--bills=")) g_size.bills = value("--bills=");
    else if (a.starts_with("--busy=")) g_size.busy = value("--busy=");
    else if (a == "--explain") g_explain = true;
    else argv[kept++] = argv[i];
  }
  argc = kept;
}

}  // namespace

BENCHMARK(BM_DayClosePreview)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloseDay)->Iterations(50)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  take_options(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string pattern = (std::filesystem::temp_directory_path() / "rivano-day-close-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const std::filesystem::path dir = pattern;
  g_app = app::testing::make_test_app_state(dir);
  g_actor.user_id = storage::new_row_id();
  g_actor.role = domain::Role::Admin;
  g_actor.identity = g_app->identity;
  g_actor.identity.created_by = g_actor.user_id;
  const auto started = Clock::now();
  {
    auto db = app::lock_db(*g_app);
    fill(**db);
    if (g_explain) {
      bench::print_plans(**db, "day figures", [&] { (void)storage::compute_day_totals(**db, g_today); });
    }
  }
  std::fprintf(stderr, "shop of %lld days ready in %.1f s\n", static_cast<long long>(g_size.days),
               bench::ms_between(started, Clock::now()) / 1000);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_app.reset();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return 0;
}
