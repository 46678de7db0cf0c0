// Backup runs on a shop grown to a given size: the run's time (image, compression and
// sealing, file, read-back check and retention), and meanwhile a writer that makes one
// audited write every few milliseconds, as the counter does. The writer's longest wait is how
// long the run holds the database lock; its p95 is what the counter feels. Peak memory is the
// run's highest resident size above what the process held before it. The floor is a bare
// copy of the database file, synced, in the same folder: no backup can be faster.
//
// Sizes in MB come from RV_BENCH_BACKUP_MB (default "100"; "100,500,1024" for all three).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/backup/backup_run.hpp"
#include "app/frame/guards.hpp"
#include "app/frame/test_app_state.hpp"
#include "app/setup/first_run.hpp"
#include "domain/dates.hpp"
#include "storage/audit.hpp"
#include "storage/backup/backup_file.hpp"
#include "storage/durable_file.hpp"
#include "storage/backup/backup_keys.hpp"
#include "storage/rows.hpp"

namespace {

namespace fs = std::filesystem;
using namespace rv;
using Clock = std::chrono::steady_clock;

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

storage::Columns customer(std::mt19937_64& rng, std::int64_t n) {
  static const char* words[] = {"Near",  "temple", "road",   "junction", "Aluva",  "Ernakulam", "bus",
                                "stand", "house",  "flat",   "ward",     "market", "school",    "post"};
  std::string address;
  for (int i = 0; i < 8; ++i) address += std::string(words[rng() % 14]) + " ";
  std::string notes = fmt::format("regular {} · asks for {} · {}", rng() % 1000, words[rng() % 14], rng());
  return {{"name", fmt::format("Customer {} {}", n, rng() % 100000)},
          {"phone", fmt::format("9{:09}", rng() % 1000000000)},
          {"address", address},
          {"credit_limit", static_cast<std::int64_t>(rng() % 1000000)},
          {"notes", notes}};
}

class Shop {
 public:
  explicit Shop(std::int64_t megabytes) {
    std::string pattern = (fs::temp_directory_path() / "rivano-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    fs::create_directories(dir_ / "data");
    app_ = app::testing::make_test_app_state(dir_ / "data");
    auto made = storage::create_backup_keys("backup password 1", storage::Kdf{8, 1, 1});
    if (!made) throw std::runtime_error("backup keys");
    auto db = app::lock_db(*app_);
    if (!db || !app::save_backup_keys(**db, made->keys)) throw std::runtime_error("save keys");
    grow(**db, megabytes * 1024 * 1024);
  }
  Shop(const Shop&) = delete;
  Shop& operator=(const Shop&) = delete;
  ~Shop() {
    app_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  app::AppState& app() { return *app_; }

  // The database file copied and synced, with nothing else running; milliseconds.
  double copy_floor_ms() {
    {
      auto db = app::lock_db(*app_);
      if (!db || !(*db)->exec("PRAGMA wal_checkpoint(TRUNCATE);")) throw std::runtime_error("checkpoint");
    }
    const fs::path copy = dir_ / "floor.db";
    const auto start = Clock::now();
    fs::copy_file(dir_ / "data" / "rivano.db", copy, fs::copy_options::overwrite_existing);
    if (storage::sync_file(copy)) throw std::runtime_error("floor copy");
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    database_bytes_ = fs::file_size(copy);
    fs::remove(copy);
    return took;
  }
  std::uintmax_t database_bytes() const { return database_bytes_; }

  // One audited write as the stores make it, under the lock.
  void audited_write(std::mt19937_64& rng) {
    auto db = app::lock_db(*app_);
    if (!db) throw std::runtime_error("lock");
    auto tx = storage::Transaction::begin(**db);
    const storage::RowId id = storage::new_row_id();
    bool ok = tx && storage::insert_row(**db, "customers", app_->identity, id, customer(rng, ++written_)) &&
              storage::append_audit(**db, std::nullopt, "customers.create", storage::AuditEntity{"customers", id},
                                    nlohmann::json{{"name", "Customer"}}) &&
              tx->commit();
    if (!ok) throw std::runtime_error("audited write");
  }

 private:
  void grow(storage::Db& db, std::int64_t bytes) {
    std::mt19937_64 rng(7);
    while (true) {
      auto tx = storage::Transaction::begin(db);
      for (int i = 0; i < 20000; ++i) {
        const storage::RowId id = storage::new_row_id();
        if (!storage::insert_row(db, "customers", app_->identity, id, customer(rng, ++written_))) {
          throw std::runtime_error("grow");
        }
        if (i % 10 == 0 && !storage::append_audit(db, std::nullopt, "customers.create",
                                                  storage::AuditEntity{"customers", id},
                                                  nlohmann::json{{"name", "Customer"}})) {
          throw std::runtime_error("grow audit");
        }
      }
      if (!tx || !tx->commit()) throw std::runtime_error("grow commit");
      const auto pages = db.query_int("PRAGMA page_count");
      const auto page_size = db.query_int("PRAGMA page_size");
      if (pages && page_size && *pages * *page_size >= bytes) break;
    }
  }

  fs::path dir_;
  std::shared_ptr<app::AppState> app_;
  std::int64_t written_ = 0;
  std::uintmax_t database_bytes_ = 0;
};

void BM_BackupWhileWriting(benchmark::State& state) {
  Shop shop(state.range(0));
  const double floor_ms = shop.copy_floor_ms();
  std::vector<double> waits_ms;
  std::vector<double> runs_ms;
  std::uint32_t format = 0;
  std::int64_t peak_kib = 0;
  std::int64_t file_bytes = 0;
  for (auto _ : state) {
    std::atomic<bool> done{false};
    std::vector<double> waits;
    std::thread writer([&] {
      std::mt19937_64 rng(11);
      while (!done.load()) {
        const auto start = Clock::now();
        shop.audited_write(rng);
        waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    const std::int64_t before = status_kib("VmRSS");
    reset_peak();
    const auto start = Clock::now();
    auto made = app::make_backup(shop.app(), std::nullopt, std::nullopt, app::BackupKind::Manual);
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    peak_kib = std::max(peak_kib, status_kib("VmHWM") - before);
    done = true;
    writer.join();
    if (!made) {
      state.SkipWithError(made.error().message.c_str());
      return;
    }
    state.SetIterationTime(took / 1000.0);
    runs_ms.push_back(took);
    file_bytes = static_cast<std::int64_t>(made->size);
    if (auto contents = storage::read_backup_header(made->path)) format = contents->manifest.format;
    waits_ms.insert(waits_ms.end(), waits.begin(), waits.end());
  }
  std::sort(waits_ms.begin(), waits_ms.end());
  const auto at = [&](double q) {
    return waits_ms.empty() ? 0.0 : waits_ms[static_cast<std::size_t>(q * static_cast<double>(waits_ms.size() - 1))];
  };
  std::sort(runs_ms.begin(), runs_ms.end());
  const double run_p50 = runs_ms.empty() ? 0.0 : runs_ms[runs_ms.size() / 2];
  state.counters["run_p50_ms"] = run_p50;
  state.counters["run_max_ms"] = runs_ms.empty() ? 0.0 : runs_ms.back();
  state.counters["copy_floor_ms"] = floor_ms;
  state.counters["x_floor"] = floor_ms > 0 ? run_p50 / floor_ms : 0.0;
  state.counters["db_MB"] = static_cast<double>(shop.database_bytes()) / (1024.0 * 1024.0);
  state.counters["format"] = format;
  state.counters["write_p95_ms"] = at(0.95);
  state.counters["write_max_ms"] = waits_ms.empty() ? 0.0 : waits_ms.back();
  state.counters["writes"] = static_cast<double>(waits_ms.size());
  state.counters["peak_extra_MB"] = static_cast<double>(peak_kib) / 1024.0;
  state.counters["file_MB"] = static_cast<double>(file_bytes) / (1024.0 * 1024.0);
}

void sizes(benchmark::internal::Benchmark* bench) {
  const char* env = std::getenv("RV_BENCH_BACKUP_MB");
  std::stringstream list(env && *env ? env : "100");
  std::string item;
  while (std::getline(list, item, ',')) bench->Arg(std::stoll(item));
}

BENCHMARK(BM_BackupWhileWriting)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
