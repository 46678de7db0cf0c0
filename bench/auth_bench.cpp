// Sign-in at the production Argon2id cost, and `me` through the session guard.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "app/auth/password_hash.hpp"
#include "app/auth/session_info.hpp"
#include "app/auth/sign_in.hpp"
#include "app/auth/user_store.hpp"
#include "app/frame/guards.hpp"
#include "app/frame/test_app_state.hpp"
#include "../tests/test_support/temp_dir.hpp"

namespace {

using namespace rv;

struct Shop {
  rv::testing::TempDir dir;
  std::shared_ptr<app::AppState> app = app::testing::make_test_app_state(dir.path());

  Shop() {
    app::set_password_cost(app::kProductionPasswordCost);
    auto hash = app::make_password_hash("password1");
    if (!hash) throw std::runtime_error("hashing failed");
    auto db = app::lock_db(*app);
    app::NewUser user{"asha", "Asha", domain::Role::Cashier, {}, *hash, false, "", "", false};
    if (!db || !app::insert_user(**db, app->identity, user)) throw std::runtime_error("no account");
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
    auto info = app::login(*shop.app, "nobody", "password1");
    benchmark::DoNotOptimize(info);
  }
}
BENCHMARK(BM_LoginUnknownUser)->Unit(benchmark::kMillisecond);

void BM_MeThroughTheGuard(benchmark::State& state) {
  Shop shop;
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

}  // namespace
