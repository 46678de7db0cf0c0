// A whole-shop stock count on the synthetic shop: the count screen's detail with 100,000
// counted lines, and its posting with the uncounted rest set to zero (200,000 batches on the
// default shop). Both commands hold the database lock from start to end, so their wall time is
// how long the counter waits. The floor of the detail is the raw SQL of the same lines and
// uncounted batches, stepped without building records; the floor of the posting is one SQL
// statement per batch doing a bare write of its stock, the least any posting can do.
// Each posting runs on a fresh copy of the shop, as it changes it.
//
//   stock_count_bench [shop size options, see synthetic_shop.hpp: 150,000 medicines and
//                      360,000 batches by default] [--lines=N] [--runs=N] [--posts=N] [--explain]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/base/guards.hpp"
#include "app/medicines/stock_counts.hpp"
#include "bench_support.hpp"
#include "domain/dates.hpp"
#include "storage/medicines/stock_count_store.hpp"
#include "storage/rows.hpp"
#include "synthetic_shop.hpp"

namespace {

using namespace rv;

struct Options {
  std::int64_t lines = 100'000;
  int runs = 10;
  int posts = 3;
  bool explain = false;
};

Options take_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--lines=")) o.lines = std::stoll(std::string(arg.substr(8)));
    if (arg.starts_with("--runs=")) o.runs = std::stoi(std::string(arg.substr(7)));
    if (arg.starts_with("--posts=")) o.posts = std::stoi(std::string(arg.substr(8)));
    if (arg == "--explain") o.explain = true;
  }
  return o;
}

template <class T>
T must(T result, const char* what) {
  if (!result) {
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
  }
  return result;
}

// A whole-shop count with `lines` batches counted (one in seven off by one), written straight
// through the store in one transaction: the setting up is not what is measured.
storage::RowId prepare_count(app::AppState& app, const app::Actor& actor, std::int64_t lines) {
  auto started = must(app::start_count(app, actor, {{"", storage::CountScope::All, "", ""}}), "start_count");
  auto db = must(app::lock_db(app), "lock");
  auto tx = must(storage::Transaction::begin(**db), "begin");
  auto stmt = must((**db).prepare("SELECT id, medicine_id, qty_units FROM batches WHERE deleted_at IS NULL "
                               "AND qty_units > 0 ORDER BY id LIMIT ?1"),
                   "batches");
  stmt->bind_all(lines);
  const std::int64_t at = domain::now_ms();
  std::int64_t n = 0;
  while (stmt->step().value_or(false)) {
    const storage::RowId batch = *storage::parse_row_id(stmt->text(0));
    const storage::RowId medicine = *storage::parse_row_id(stmt->text(1));
    const std::int64_t qty = stmt->int64(2);
    const std::int64_t counted = ++n % 7 == 0 ? qty - 1 : qty;
    must(storage::upsert_count_line_row(**db, actor.identity, started->count.id, {batch, medicine, qty, counted, at}),
         "line");
  }
  stmt->reset();
  must(tx->commit(), "commit");
  return started->count.id;
}

double detail_floor_ms(storage::Db& db, const storage::RowId& id) {
  const auto start = bench::Clock::now();
  auto lines = must(db.prepare("SELECT l.id, b.qty_units, m.name FROM stock_count_lines l "
                               "JOIN batches b ON b.id = l.batch_id JOIN medicines m ON m.id = l.medicine_id "
                               "WHERE l.count_id = ?1 AND l.deleted_at IS NULL ORDER BY l.counted_at DESC"),
                    "floor");
  lines->bind_all(id.text());
  while (lines->step().value_or(false)) {
  }
  return bench::ms_between(start, bench::Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
  const int given = argc;
  bench::ShopSize size = bench::take_shop_size(argc, argv);
  if (argc == given) size = {150'000, 360'000, 1'000, 100, 100};
  const Options options = take_options(argc, argv);
  const auto folder = bench::scratch_folder("stock-count");

  std::vector<double> detail_ms;
  std::vector<double> floor_ms;
  std::vector<double> post_ms;
  std::vector<double> post_floor_ms;
  std::int64_t zeroed = 0;
  std::int64_t lines = 0;
  for (int run = 0; run < std::max(options.posts, 1); ++run) {
    auto shop = bench::open_synthetic_shop_copy(folder, size);
    app::AppState& app = *shop.app;
    const app::Actor actor = bench::shop_owner(app);
    const storage::RowId id = prepare_count(app, actor, options.lines);
    if (run == 0) {
      for (int i = 0; i < options.runs; ++i) {
        const auto start = bench::Clock::now();
        auto detail = must(app::count_detail(app, actor, {id}), "count_detail");
        detail_ms.push_back(bench::ms_between(start, bench::Clock::now()));
        lines = static_cast<std::int64_t>(detail->lines.size());
        auto db = must(app::lock_db(app), "lock");
        floor_ms.push_back(detail_floor_ms(**db, id));
      }
      if (options.explain) {
        auto db = must(app::lock_db(app), "lock");
        bench::print_plans(**db, "count_detail", [&] { (void)app::load_count_detail(**db, id, true); });
      }
    }
    {
      // The floor: a bare stock write per batch to be zeroed, in one transaction rolled back.
      auto db = must(app::lock_db(app), "lock");
      auto tx = must(storage::Transaction::begin(**db), "begin");
      const auto start = bench::Clock::now();
      must((**db).execute("UPDATE batches SET qty_units = 0 WHERE deleted_at IS NULL AND qty_units > 0 AND id NOT IN "
                       "(SELECT batch_id FROM stock_count_lines WHERE count_id = ?1 AND deleted_at IS NULL)",
                       id.text()),
           "floor update");
      post_floor_ms.push_back(bench::ms_between(start, bench::Clock::now()));
      tx->rollback();
    }
    const std::int64_t version = must(app::count_detail(app, actor, {id}), "count_detail")->count.version;
    const auto start = bench::Clock::now();
    auto posted = must(app::post_count(app, actor, {id, version, true}), "post_count");
    post_ms.push_back(bench::ms_between(start, bench::Clock::now()));
    zeroed = posted->totals.counted - lines;
    shop.app.reset();
  }
  std::filesystem::remove_all(folder);

  const double detail_p50 = bench::percentile(detail_ms, 0.5);
  const double floor_p50 = bench::percentile(floor_ms, 0.5);
  std::printf("count_detail, %lld lines: p50 %.0f ms, p95 %.0f ms (lock held throughout); floor p50 %.0f ms; "
              "ratio %.1f\n",
              static_cast<long long>(lines), detail_p50, bench::percentile(detail_ms, 0.95), floor_p50,
              floor_p50 > 0 ? detail_p50 / floor_p50 : 0.0);
  const double post_p50 = bench::percentile(post_ms, 0.5);
  const double post_floor_p50 = bench::percentile(post_floor_ms, 0.5);
  std::printf("post_count, %lld lines and %lld batches zeroed, %zu runs: p50 %.0f ms, p95 %.0f ms (lock held "
              "throughout); floor p50 %.0f ms; ratio %.1f\n",
              static_cast<long long>(lines), static_cast<long long>(zeroed), post_ms.size(), post_p50,
              bench::percentile(post_ms, 0.95), post_floor_p50, post_floor_p50 > 0 ? post_p50 / post_floor_p50 : 0.0);
  return 0;
}
