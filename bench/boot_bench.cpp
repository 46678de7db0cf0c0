// Start-up on a copy of the synthetic shop (made to a size with --megabytes=, see
// synthetic_shop.hpp): the core's start-up up to the first screen's data (boot: the key, the
// database opened, migrations, the integrity check, the installation identity, the read
// connections; then boot_status), beside its floor measured in the same run: the database file
// read once and hashed (SHA-256), which nothing that checks every page can beat. The integrity
// check alone is timed too, its two passes one after the other and side by side, against the
// same floor.
//
// Warm by default (the file in the system's cache, as on a start soon after the last); with
// --cold the copy's pages are dropped from the cache before each timed call, as on the first
// start of the day.
//
//   boot_bench [shop size options] [--runs=N] [--cold] [benchmark options]
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "app/setup/first_run.hpp"
#include "bench_support.hpp"
#include "desktop/frame/startup.hpp"
#include "storage/connection.hpp"
#include "storage/digest.hpp"
#include "storage/durable_file.hpp"
#include "storage/secret_store.hpp"
#include "synthetic_shop.hpp"

namespace {

namespace fs = std::filesystem;
using namespace rv;

struct BootBench {
  fs::path folder;
  std::shared_ptr<storage::SecretStore> secrets;
  storage::SecretBytes key;
  bool cold = false;
};

BootBench* g = nullptr;

fs::path database() { return g->folder / "rivano.db"; }

// The copy's pages out of the system's cache (it was synced once made, so none is dirty).
void drop_cached_pages() {
  if (!g->cold) return;
  const int fd = ::open(database().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("open the database");
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// The floor: every byte of the file read once, in megabyte reads, and hashed.
bool read_and_hash() {
  drop_cached_pages();
  const int fd = ::open(database().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
  storage::Sha256Stream digest;
  ssize_t got = 0;
  while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
    digest.update(std::span(buffer.data(), static_cast<std::size_t>(got)));
  }
  ::close(fd);
  benchmark::DoNotOptimize(digest.finish());
  return got == 0;
}

void BM_Boot(benchmark::State& state) {
  bench::time_against_floor(
      state,
      [] {
        drop_cached_pages();
        auto booted = desktop::boot(g->folder, std::string(desktop::kBundleIdentifier), "bench", g->secrets,
                                    app::Kdf{}, app::make_local_drives());
        if (!booted) std::fprintf(stderr, "boot: %.300s\n", booted.error().message.c_str());
        return booted && app::boot_status(**booted).has_value();
      },
      read_and_hash);
}

// The integrity check on a connection opened beforehand (untimed), as start-up runs it.
template <bool kSideBySide>
void BM_Check(benchmark::State& state) {
  std::optional<storage::Db> db;
  bench::time_against_floor_after(
      state,
      [&](std::int64_t) {
        db.reset();
        auto opened = storage::open_database(database(), g->key);
        if (!opened) throw std::runtime_error("open the database");
        db = std::move(*opened);
        drop_cached_pages();
      },
      [&](std::int64_t) {
        return (kSideBySide ? storage::check_integrity_side_by_side(*db, database(), g->key)
                            : storage::check_integrity(*db))
            .has_value();
      },
      [](std::int64_t) { return read_and_hash(); });
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ShopSize size = bench::take_shop_size(argc, argv);
  const std::int64_t runs = bench::take_count(argc, argv, "--runs=", 5);
  const bool cold = bench::take_flag(argc, argv, "--cold");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  // A copy: start-up may tidy its data folder, and the shared shop stays as built.
  const fs::path scratch = bench::scratch_folder("boot");
  BootBench b{scratch, nullptr, {}, cold};
  {
    bench::OpenedShop shop = bench::open_synthetic_shop_copy(scratch, size);
    b.secrets = shop.app->secrets;
  }  // closed: start-up opens the file as the program does
  auto key = b.secrets->read_secret(storage::kDatabaseKeyName);
  if (!key || !*key) throw std::runtime_error("the shop's key");
  b.key = std::move(**key);
  if (storage::sync_file(scratch / "rivano.db")) throw std::runtime_error("sync the copy");
  std::fprintf(stderr, "database: %.0f MB%s\n", static_cast<double>(fs::file_size(scratch / "rivano.db")) / 1e6,
               cold ? ", cold" : "");
  g = &b;

  benchmark::RegisterBenchmark("BM_Boot", BM_Boot)->Iterations(runs)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_CheckOneAfterOther", BM_Check<false>)
      ->Iterations(runs)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_CheckSideBySide", BM_Check<true>)->Iterations(runs)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g = nullptr;
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return 0;
}
