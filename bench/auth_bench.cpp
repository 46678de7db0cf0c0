// Sign-in at the production Argon2id cost, `me` through the session guard, and the resident
// size a burst of sign-ins leaves behind.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#include <memory>
#include <stdexcept>
#include <vector>

#include "../tests/test_support/temp_dir.hpp"
#include "app/auth/password_hash.hpp"
#include "app/auth/session_info.hpp"
#include "app/auth/sign_in.hpp"
#include "app/base/guards.hpp"
#include "app/base/test_app_state.hpp"
#include "desktop/frame/worker_pool.hpp"
#include "storage/users/user_store.hpp"

namespace {

using namespace rv;

// Times sign-in and session lookup against a temporary shop with one cashier account, which each
// benchmark builds before its timed loop. Two benchmarks time app::login itself, for a known and
// an unknown name; a third signs in once and times current_user with the token it got. The last
// sends a burst of logins through the command pool and compares the process's resident size before
// and after.
struct Shop {
  // Declared before app, whose initializer needs the path; destruction runs in reverse, so the
  // directory outlives this reference to the app.
  rv::testing::TempDir dir;
  std::shared_ptr<app::AppState> app = app::testing::make_test_app_state(dir.path());

  Shop() {
    // Must precede the hashing below, so that the stored hash is made at the production cost.
    app::set_password_cost(app::kProductionPasswordCost);
    auto hash = app::make_password_hash("password1");
    if (!hash) throw std::runtime_error("hashing failed");
    auto db = app::lock_db(*app);
    storage::NewUser user{"asha", "Asha", domain::Role::Cashier, {}, *hash, false, "", "", false};
    if (!db || !storage::insert_user(**db, app->identity, user))
      throw std::runtime_error("no account");
  }
};

void BM_LoginProductionCost(benchmark::State& state) {
  Shop shop;
  for (auto _ : state) {
    auto info = app::login(*shop.app, "asha", "password1");
    if (!info) state.SkipWithError(info.error().message.c_str());
    benchmark::DoNotOptimize(info);
  }
}
BENCHMARK(BM_LoginProductionCost)->Unit(benchmark::kMillisecond);

void BM_LoginUnknownUser(benchmark::State& state) {
  Shop shop;
  for (auto _ : state) {
    // No account has this name, so a refusal is the expected result and is not reported as an
    // error.
    auto info = app::login(*shop.app, "nobody", "password1");
    benchmark::DoNotOptimize(info);
  }
}
BENCHMARK(BM_LoginUnknownUser)->Unit(benchmark::kMillisecond);

void BM_MeThroughTheGuard(benchmark::State& state) {
  Shop shop;
  // Signing in once outside the loop keeps the password check out of the microsecond figures.
  auto info = app::login(*shop.app, "asha", "password1");
  if (!info) {
    state.SkipWithError("sign-in failed");
    return;
  }
  for (auto _ : state) {
    auto me = app::current_user(*shop.app, info->token);
    if (!me) state.SkipWithError(me.error().message.c_str());
    benchmark::DoNotOptimize(me);
  }
}
BENCHMARK(BM_MeThroughTheGuard)->Unit(benchmark::kMicrosecond);

double resident_mib() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  // statm counts pages: 25600 resident pages of 4096 bytes give 100 MiB. An unreadable file gives
  // 0.
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}

// Each check needs a 19 MiB work area on one of the command pool's threads; what the burst
// leaves behind is what the program keeps once the sign-ins are over.
void BM_ResidentSizeAfterSignInBurst(benchmark::State& state) {
  const int sign_ins = static_cast<int>(state.range(0));
  Shop shop;
  desktop::WorkerPool& pool = desktop::command_pool();
  const double before = resident_mib();
  for (auto _ : state) {
    std::vector<std::future<bool>> done;
    for (int i = 0; i < sign_ins; ++i) {
      // A promise cannot be copied; sharing it keeps the lambda copyable and the promise alive
      // until the task sets it.
      auto signed_in = std::make_shared<std::promise<bool>>();
      done.push_back(signed_in->get_future());
      pool.spawn([&shop, signed_in] {
        signed_in->set_value(app::login(*shop.app, "asha", "password1").has_value());
      });
    }
    // Waits for the whole burst, since the tasks use shop by reference.
    for (auto& one : done) {
      if (!one.get()) state.SkipWithError("a sign-in failed");
    }
  }
  state.counters["workers"] = static_cast<double>(pool.size());
  state.counters["rss_before_mib"] = before;
  state.counters["rss_after_mib"] = resident_mib();
  state.counters["rss_growth_mib"] = resident_mib() - before;
}
// Real time, because the hashing runs on pool threads, outside the benchmark thread's CPU time.
BENCHMARK(BM_ResidentSizeAfterSignInBurst)
    ->Arg(24)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
