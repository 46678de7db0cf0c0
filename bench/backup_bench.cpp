// A backup run on a copy of the synthetic shop (made to a size with --megabytes=, see
// synthetic_shop.hpp) while the counter bills: the run's time (image, compression and sealing,
// file, read-back check and retention), its peak memory above what the process held before and
// what the process still holds after it (the memory must come back: peak_extra_MB and
// rss_after_extra_MB stay small beside db_MB, whatever the database's size);
// meanwhile a counter quotes and posts a three-line bill every 20 ms (post_bill timed). The counter's
// longest wait is how long the run holds the database lock; its p95 is what the counter feels.
// Floors, measured in the same run: for the run, a bare copy of the database file, synced, in
// the same folder (no backup can be faster); for the counter, the same bills posted with no
// backup running.
//
//   backup_bench [shop size options] [--runs=N] [benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/backup/backup_run.hpp"
#include "app/base/guards.hpp"
#include "app/sales/bill_posting.hpp"
#include "app/sales/bill_quote.hpp"
#include "app/setup/first_run.hpp"
#include "bench_support.hpp"
#include "domain/dates.hpp"
#include "storage/backup/backup_file.hpp"
#include "storage/backup/backup_keys.hpp"
#include "storage/durable_file.hpp"
#include "synthetic_shop.hpp"

namespace {

namespace fs = std::filesystem;
using namespace rv;
using bench::Clock;

struct BackupBench {
  bench::OpenedShop shop;
  fs::path folder;
  app::Actor owner;
  std::vector<storage::RowId> medicines;
  std::int64_t bills = 0;
};

BackupBench* g = nullptr;

std::int64_t status_kib(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  }
  return 0;
}

// Lets VmHWM start again from the present resident size.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// One counter bill of three medicines, a loose unit each, quoted and then posted; false when
// it was refused. `took_ms` is the post's time alone.
bool post_one_bill(double& took_ms) {
  app::BillInput in;
  in.request_id = storage::new_row_id();
  for (std::int64_t i = 0; i < 3; ++i) {
    const auto at = static_cast<std::size_t>(g->bills * 3 + i) % g->medicines.size();
    in.lines.push_back({g->medicines[at], std::nullopt, 1, 0});
  }
  ++g->bills;
  // The screen's quote comes before the save.
  auto quote = app::quote_bill(*g->shop.app, g->owner, {in});
  if (!quote) return false;
  in.payments = {{domain::PaymentMode::Cash, quote->totals.grand_total, ""}};
  in.expected_total = quote->totals.grand_total;
  const auto start = Clock::now();
  auto posted = app::post_bill(*g->shop.app, g->owner, {in});
  took_ms = bench::ms_between(start, Clock::now());
  if (!posted) std::fprintf(stderr, "post_bill: %s\n", posted.error().message.c_str());
  return posted.has_value();
}

// Posts bills every 20 ms until `done`, timing each post; false once a post was refused.
bool counter(const std::atomic<bool>& done, std::vector<double>& waits) {
  while (!done.load()) {
    double took = 0;
    if (!post_one_bill(took)) return false;
    waits.push_back(took);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The database file copied and synced, with nothing else running; milliseconds.
double copy_floor_ms() {
  {
    auto db = app::lock_db(*g->shop.app);
    if (!db || !(*db)->exec("PRAGMA wal_checkpoint(TRUNCATE);")) throw std::runtime_error("checkpoint");
  }
  const fs::path copy = g->folder / "floor.db";
  const auto start = Clock::now();
  fs::copy_file(g->folder / "rivano.db", copy, fs::copy_options::overwrite_existing);
  if (storage::sync_file(copy)) throw std::runtime_error("floor copy");
  const double took = bench::ms_between(start, Clock::now());
  fs::remove(copy);
  return took;
}

void BM_BackupWhileBilling(benchmark::State& state) {
  std::vector<double> runs, floors, waits, quiet_waits;
  std::int64_t peak_kib = 0, file_bytes = 0, after_kib = 0, first_rss_kib = 0;
  for (auto _ : state) {
    floors.push_back(copy_floor_ms());
    // The counter alone, for as long as the last run took (at least a second).
    {
      std::atomic<bool> done{false};
      bool ok = true;
      std::thread quiet([&] { ok = counter(done, quiet_waits); });
      std::this_thread::sleep_for(std::chrono::milliseconds(
          static_cast<std::int64_t>(std::max(1000.0, runs.empty() ? 0.0 : runs.back()))));
      done = true;
      quiet.join();
      if (!ok) return state.SkipWithError("a bill was refused");
    }
    std::atomic<bool> done{false};
    bool ok = true;
    std::thread writer([&] { ok = counter(done, waits); });
    const std::int64_t before = status_kib("VmRSS");
    if (first_rss_kib == 0) first_rss_kib = before;
    reset_peak();
    const auto start = Clock::now();
    auto made = app::make_backup(*g->shop.app, std::nullopt, std::nullopt, app::BackupKind::Manual);
    const double took = bench::ms_between(start, Clock::now());
    peak_kib = std::max(peak_kib, status_kib("VmHWM") - before);
    done = true;
    writer.join();
    after_kib = status_kib("VmRSS");
    if (!made) return state.SkipWithError(made.error().message.c_str());
    if (!ok) return state.SkipWithError("a bill was refused");
    runs.push_back(took);
    file_bytes = static_cast<std::int64_t>(made->size);
    fs::remove(made->path);
  }
  bench::report_percentiles(state, runs);
  bench::report_percentiles(state, floors, "floor_");
  const double floor_p50 = bench::percentile(floors, 0.5);
  state.counters["ratio_p50"] = floor_p50 > 0 ? bench::percentile(runs, 0.5) / floor_p50 : 0;
  bench::report_percentiles(state, waits, "post_");
  bench::report_percentiles(state, quiet_waits, "post_quiet_");
  const double quiet_p95 = bench::percentile(quiet_waits, 0.95);
  state.counters["post_ratio_p95"] = quiet_p95 > 0 ? bench::percentile(waits, 0.95) / quiet_p95 : 0;
  state.counters["post_max_ms"] = waits.empty() ? 0.0 : *std::ranges::max_element(waits);
  state.counters["posts"] = static_cast<double>(waits.size());
  state.counters["db_MB"] = static_cast<double>(fs::file_size(g->folder / "rivano.db")) / (1024.0 * 1024.0);
  state.counters["file_MB"] = static_cast<double>(file_bytes) / (1024.0 * 1024.0);
  state.counters["peak_extra_MB"] = static_cast<double>(peak_kib) / 1024.0;
  // Against the resident size before the first run: what every run together kept.
  state.counters["rss_before_MB"] = static_cast<double>(first_rss_kib) / 1024.0;
  state.counters["rss_after_MB"] = static_cast<double>(after_kib) / 1024.0;
  state.counters["rss_after_extra_MB"] = static_cast<double>(after_kib - first_rss_kib) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ShopSize size = bench::take_shop_size(argc, argv);
  const std::int64_t runs = bench::take_count(argc, argv, "--runs=", 3);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const fs::path scratch = bench::scratch_folder("backup");
  BackupBench b{bench::open_synthetic_shop_copy(scratch, size), scratch, {}, {}, 0};
  b.owner = bench::shop_owner(*b.shop.app);
  g = &b;
  {
    auto made = storage::create_backup_keys("backup password 1", storage::Kdf{8, 1, 1});
    if (!made) throw std::runtime_error("backup keys");
    auto db = app::lock_db(*b.shop.app);
    if (!db || !app::save_backup_keys(**db, made->keys)) throw std::runtime_error("save keys");
    bench::save_counter_settings(**db);
    const std::string today = domain::format_date(domain::ist_date_from_ms(domain::now_ms()));
    b.medicines = bench::sellable_medicines(**db, today, 50, 2000);
  }
  benchmark::RegisterBenchmark("BM_BackupWhileBilling", BM_BackupWhileBilling)
      ->Iterations(runs)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g = nullptr;
  b.shop = {};
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return 0;
}
