// A stock list of 20,000 rows brought into the synthetic shop and taken out again: the plan,
// the commit and the undo through the commands' own operations, each timed once, with the
// time the database lock is held (the counter waits that long) and the process's peak memory.
// The file names 10,000 medicines, each on two lines with its own batch; one in ten is already
// in the shop's master.
//
//   stock_import_bench [shop size options, see synthetic_shop.hpp: 20,000 medicines by default]
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "app/frame/guards.hpp"
#include "app/import/stock_import.hpp"
#include "bench_support.hpp"
#include "domain/dates.hpp"
#include "storage/identity.hpp"
#include "synthetic_shop.hpp"

namespace {

using namespace rv;

constexpr int kRows = 20'000;

std::string write_stock_list(const std::filesystem::path& path, storage::Db& db) {
  // Names the shop already has, so that some lines refer to existing medicines.
  std::vector<std::pair<std::string, std::string>> known;
  auto stmt = db.prepare("SELECT name, manufacturer FROM medicines WHERE deleted_at IS NULL AND "
                         "active = 1 LIMIT 1000");
  while (stmt && stmt->step().value_or(false)) known.emplace_back(stmt->text(0), stmt->text(1));
  std::ofstream out(path);
  out << "Item,Company,Pack,GST,HSN,Batch,Expiry,MRP,Rate,Qty\n";
  for (int i = 0; i < kRows; ++i) {
    const int medicine = i / 2;
    const bool old = medicine % 10 == 0 && static_cast<std::size_t>(medicine / 10) < known.size();
    const std::string name = old ? known[static_cast<std::size_t>(medicine / 10)].first
                                 : fmt::format("Imported Tab {}", medicine);
    const std::string maker = old ? known[static_cast<std::size_t>(medicine / 10)].second : "Acme";
    out << fmt::format("\"{}\",\"{}\",10's,12,3004,IMP{}X{},12/{},{}.50,{}.00,{}\n", name, maker,
                       medicine, i % 2, 28 + i % 3, 20 + i % 500, 10 + i % 400, 1 + i % 7);
  }
  return path.string();
}

long peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  const int given = argc;
  bench::ShopSize size = bench::take_shop_size(argc, argv);
  if (argc == given) size = {20'000, 40'000, 1'000, 100, 100};  // no size asked for: a small shop
  // The commit and its undo leave rows behind: they run on a copy of the shop.
  const auto folder = std::filesystem::temp_directory_path() / "rivano-stock-import-bench";
  auto shop = bench::open_synthetic_shop_copy(folder, size);
  app::AppState& app = *shop.app;
  std::string path;
  {
    auto db = app::lock_db(app);
    path = write_stock_list(folder / "stock.csv", **db);
  }
  app::Actor actor;
  actor.user_id = storage::new_row_id();
  actor.role = domain::Role::Admin;
  actor.identity = app.identity;
  actor.identity.created_by = actor.user_id;

  auto preview = app::import_preview(app, actor, {path, std::nullopt, std::nullopt});
  if (!preview) {
    std::fprintf(stderr, "preview: %s\n", preview.error().message.c_str());
    return 1;
  }
  app::ImportSettings settings{path, preview->table.file_sha256, std::nullopt, preview->table.header_line,
                               preview->columns, app::DateOrder::Mdy, true, false, std::nullopt, "",
                               "bench"};
  const auto read_start = bench::Clock::now();
  if (!app::load_import_rows(settings)) return 1;
  const double read_ms = bench::ms_between(read_start, bench::Clock::now());

  const auto plan_start = bench::Clock::now();
  auto plan = app::import_plan(app, actor, {settings});
  const double plan_ms = bench::ms_between(plan_start, bench::Clock::now());
  if (!plan) {
    std::fprintf(stderr, "plan: %s\n", plan.error().message.c_str());
    return 1;
  }
  const auto commit_start = bench::Clock::now();
  auto done = app::import_commit(app, actor, {settings, true});
  const double commit_ms = bench::ms_between(commit_start, bench::Clock::now());
  if (!done) {
    std::fprintf(stderr, "commit: %s\n", done.error().message.c_str());
    return 1;
  }
  const auto undo_start = bench::Clock::now();
  auto undone = app::undo_import(app, actor, {done->import_id});
  const double undo_ms = bench::ms_between(undo_start, bench::Clock::now());
  if (!undone) {
    std::fprintf(stderr, "undo: %s\n", undone.error().message.c_str());
    return 1;
  }
  std::printf("rows %d: %u new medicines, %u existing, %u batches, %u issues\n", kRows,
              plan->new_medicines, plan->existing_medicines, plan->batches, plan->issues_total);
  std::printf("file read and hashed (no lock): %.0f ms\n", read_ms);
  std::printf("plan: %.0f ms wall, about %.0f ms under the lock\n", plan_ms, plan_ms - read_ms);
  std::printf("commit: %.0f ms wall, about %.0f ms under the lock\n", commit_ms, commit_ms - read_ms);
  std::printf("undo: %.0f ms, all under the lock\n", undo_ms);
  std::printf("peak memory: %ld MB\n", peak_rss_mb());
  shop.app.reset();
  std::filesystem::remove_all(folder);
  return 0;
}
