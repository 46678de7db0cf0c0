// The medicine search as the counter and the inventory list use it, on the synthetic shop,
// each case side by side with its floor: the bare full-text MATCH of the same words, or for a
// list without text the bare SQL of the same answer (the count and the page's ids in name
// order, from the stock kept beside the batches for low and out, or every medicine of the
// batches in the expiring window, unordered). Also the stock summary beside the bare read of
// its kept figures and of the medicines of its expiry windows, and the detail of a medicine
// with a long ledger.
// Each case reports the p50 and p95 of its samples in milliseconds, and its p50 and p95 over
// the floor's. Beside the fixed cases, a seeded sample of 1,200 real name prefixes (240 of each
// length from 1 to 5 letters, drawn from the master) searched one a turn.
//
//   medicine_search_bench [shop size options, see synthetic_shop.hpp] [--explain]
//                         [--switched-off=N] [--deleted=N] [benchmark options]
//
// The default shop (300,000 medicines) is built on first use in the temporary folder and
// reused afterwards. --explain prints the query plans of the statements each search runs.
// --switched-off= and --deleted= run on a copy of the shop with that many medicines, spread
// over the master, switched off or deleted (the shop itself has none of either).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/guards.hpp"
#include "app/medicines/medicine_search.hpp"
#include "app/medicines/medicines.hpp"
#include "bench_support.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "synthetic_shop.hpp"

namespace {

using namespace rv;
using bench::Clock;
using bench::ms_between;

bench::ShopSize g_size;
bench::OpenedShop* g_shop = nullptr;

// The floor of a case: steps every row of its bare SQL on a connection the caller holds.
using Floor = std::function<bool(storage::Db&)>;

struct SearchCase {
  const char* name;
  std::string q;
  app::StockFilter filter;
  std::int64_t limit;
  std::int64_t offset;
  Floor floor = {};  // none: the bare MATCH of q's words
};

// A list of the kept stock: its kept count, and the ids of its first page in name order from the
// medicines in that order whose kept stock passes `condition` on `k`.
Floor kept_page(std::string_view count, std::string_view condition) {
  return [count = fmt::format("SELECT {} FROM stock_figures", count),
          page = fmt::format("SELECT m.rowid FROM medicines m JOIN medicine_stock k ON k.medicine_id = m.id "
                             "WHERE m.deleted_at IS NULL AND m.active = 1 AND {} ORDER BY m.name COLLATE NOCASE "
                             "LIMIT 100",
                             condition)](storage::Db& db) {
    return bench::step_all(db, count) && bench::step_all(db, page);
  };
}

// The expiring list: the medicine of every batch with stock in the window, from the expiry index.
Floor window_medicines() {
  return [](storage::Db& db) {
    const app::ExpiryWindow window = app::expiry_window_dates();
    return bench::step_all(db,
                           "SELECT medicine_id FROM batches WHERE qty_units > 0 AND deleted_at IS NULL "
                           "AND expiry >= ?1 AND expiry <= ?2",
                           window.today, window.horizon);
  };
}

// The same answer as the plain list: how many there are, and the ids of one page in name order.
Floor list_page(std::int64_t limit, std::int64_t offset) {
  return [=](storage::Db& db) {
    return bench::step_all(db, "SELECT count(*) FROM medicines WHERE deleted_at IS NULL AND active = 1") &&
           bench::step_all(db,
                           "SELECT rowid FROM medicines WHERE deleted_at IS NULL AND active = 1 "
                           "ORDER BY name COLLATE NOCASE LIMIT ?1 OFFSET ?2",
                           limit, offset);
  };
}

// What the counter sends as someone scans or types, and what the inventory list pages through.
std::vector<SearchCase> search_cases() {
  return {
      {"barcode_scan", g_shop->facts.barcode, app::StockFilter::All, 12, 0},
      {"letters_1", "d", app::StockFilter::All, 12, 0},
      {"letters_2", "do", app::StockFilter::All, 12, 0},
      {"letters_3", "dol", app::StockFilter::All, 12, 0},
      {"letters_3_page_6", "dol", app::StockFilter::All, 100, 500},
      {"letters_5", "parac", app::StockFilter::All, 12, 0},
      {"salt_two_words", "amlodipine 5", app::StockFilter::All, 12, 0},
      {"empty_deep_offset", "", app::StockFilter::All, 100, g_size.medicines / 2,
       list_page(100, g_size.medicines / 2)},
      {"filter_low", "", app::StockFilter::Low, 100, 0, kept_page("low", "k.low = 1")},
      {"filter_out", "", app::StockFilter::Out, 100, 0, kept_page("out", "k.units = 0")},
      {"filter_expiring", "", app::StockFilter::Expiring, 100, 0, window_medicines()},
  };
}

// The floor: every row the bare MATCH of the same words gives, with its rank.
bool bare_match(storage::Db& db, const std::string& expression) {
  auto stmt = db.prepare("SELECT rowid, bm25(medicines_fts, 10.0, 3.0, 1.0) FROM medicines_fts "
                         "WHERE medicines_fts MATCH ?1");
  if (!stmt) return false;
  stmt->bind(1, expression);
  while (true) {
    auto more = stmt->step();
    if (!more) return false;
    if (!*more) return true;
  }
}

// A fixed, seeded sample of what the counter really types: `count` prefixes of `letters`
// letters, each the start of the first word of a medicine drawn at random from the master.
std::vector<std::string> sampled_prefixes(storage::Db& db, std::size_t letters, std::size_t count) {
  std::vector<std::string> prefixes;
  const std::int64_t top = db.query_int("SELECT coalesce(max(rowid), 0) FROM medicines").value_or(0);
  if (top == 0) return prefixes;
  std::uint64_t state = 0x9e3779b97f4a7c15ULL * (letters + 1);
  for (std::size_t tries = 0; prefixes.size() < count && tries < count * 50; ++tries) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto rowid = static_cast<std::int64_t>((state >> 33) % static_cast<std::uint64_t>(top)) + 1;
    auto row = db.query_row("SELECT name FROM medicines WHERE rowid = ?1 AND deleted_at IS NULL", rowid);
    if (!row || !*row) continue;
    std::string prefix;
    for (const char c : (*row)->text(0)) {
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) || prefix.size() == letters) break;
      prefix.push_back(static_cast<char>(c | 0x20));
    }
    if (prefix.size() == letters) prefixes.push_back(std::move(prefix));
  }
  return prefixes;
}

constexpr std::size_t kPrefixesPerLength = 240;  // 1,200 over the five lengths

app::Actor actor_as(domain::Role role);

// One sampled prefix a turn, beside the bare MATCH of the same prefix.
void BM_SampledPrefixes(benchmark::State& state, const std::vector<std::string>& prefixes) {
  const app::Actor actor = actor_as(domain::Role::Cashier);
  bench::time_against_floor_after(
      state, [](std::int64_t) {},
      [&](std::int64_t n) {
        const std::string& q = prefixes[static_cast<std::size_t>(n) % prefixes.size()];
        return app::list_medicines(*g_shop->app, actor, {{q, app::StockFilter::All, std::nullopt, 12, 0}})
            .has_value();
      },
      [&](std::int64_t n) {
        const std::string& q = prefixes[static_cast<std::size_t>(n) % prefixes.size()];
        auto db = app::lock_db(*g_shop->app);
        return db && bare_match(**db, storage::fts_match_expression(q, 8));
      });
}

app::Actor actor_as(domain::Role role) {
  app::Actor actor;
  actor.role = role;
  actor.identity = g_shop->app->identity;
  return actor;
}

void BM_ListMedicines(benchmark::State& state, const SearchCase& c) {
  const app::Actor actor = actor_as(domain::Role::Cashier);
  const app::ListMedicinesArgs args{{c.q, c.filter, std::nullopt, c.limit, c.offset}};
  const std::string expression = storage::fts_match_expression(c.q, 8);
  const Floor floor = c.floor ? c.floor : [&](storage::Db& db) { return bare_match(db, expression); };
  std::int64_t total = 0;
  bench::time_against_floor(
      state,
      [&] {
        auto page = app::list_medicines(*g_shop->app, actor, args);
        if (page) total = page->total;
        return page.has_value();
      },
      [&] {
        auto db = app::lock_db(*g_shop->app);
        return db && floor(**db);
      });
  state.counters["total"] = static_cast<double>(total);
}

// The floor of the summary: the kept figures, and the medicines of the batches with stock in the
// window and of those already expired, from the expiry index, stepped bare.
bool bare_stock_walks(storage::Db& db) {
  const app::ExpiryWindow window = app::expiry_window_dates();
  return bench::step_all(db, "SELECT * FROM stock_figures") &&
         bench::step_all(db,
                         "SELECT medicine_id FROM batches WHERE qty_units > 0 AND deleted_at IS NULL "
                         "AND expiry >= ?1 AND expiry <= ?2",
                         window.today, window.horizon) &&
         bench::step_all(db, "SELECT medicine_id FROM medicine_stock WHERE nearest < ?1", window.today);
}

void BM_StockSummary(benchmark::State& state) {
  const app::Actor actor = actor_as(domain::Role::Store);
  bench::time_against_floor(
      state, [&] { return app::stock_summary(*g_shop->app, actor).has_value(); },
      [&] {
        auto db = app::lock_db(*g_shop->app);
        return db && bare_stock_walks(**db);
      });
}

// The floor of the detail: the medicine's row, its batches and the newest 200 of its moves
// with their batch numbers and users.
bool bare_detail_rows(storage::Db& db, const std::string& id) {
  return bench::step_all(db, "SELECT * FROM medicines WHERE id = ?1", id) &&
         bench::step_all(db, "SELECT * FROM batches WHERE medicine_id = ?1 AND deleted_at IS NULL", id) &&
         bench::step_all(db,
                         "SELECT sm.*, b.batch_no, u.display_name FROM stock_moves sm JOIN batches b ON b.id = "
                         "sm.batch_id LEFT JOIN users u ON u.id = sm.created_by WHERE sm.medicine_id = ?1 "
                         "ORDER BY sm.created_at DESC, sm.rowid DESC LIMIT 200",
                         id);
}

void BM_MedicineDetailLongLedger(benchmark::State& state) {
  const app::Actor actor = actor_as(domain::Role::Store);
  const app::MedicineIdArgs args{*storage::parse_row_id(g_shop->facts.busy_medicine_id)};
  bench::time_against_floor(
      state, [&] { return app::medicine_detail(*g_shop->app, actor, args).has_value(); },
      [&] {
        auto db = app::lock_db(*g_shop->app);
        return db && bare_detail_rows(**db, g_shop->facts.busy_medicine_id);
      });
}

// Switches off and deletes medicines spread evenly over the master (every n-th row id, the
// two sets apart), by plain updates, sparing the two the cases look up; false on a failure.
bool retire_medicines(app::AppState& app, std::int64_t switched_off, std::int64_t deleted) {
  auto db = app::lock_db(app);
  if (!db) return false;
  const auto retire = [&](std::string_view set, std::int64_t count, int residue) {
    if (count == 0) return true;
    const std::int64_t every = std::max<std::int64_t>(g_size.medicines / count, 2);
    auto done = (*db)->execute(fmt::format("UPDATE medicines SET {} WHERE rowid % ?1 = ?2 AND barcode <> ?3 AND id <> ?4", set),
                               every, residue, g_shop->facts.barcode, g_shop->facts.busy_medicine_id);
    return done.has_value();
  };
  return retire("active = 0", switched_off, 0) && retire("deleted_at = 1", deleted, 1);
}

}  // namespace

int main(int argc, char** argv) {
  g_size = bench::take_shop_size(argc, argv);
  bool explain = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--explain") {
      explain = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;

  const std::int64_t switched_off = bench::take_count(argc, argv, "--switched-off=", 0);
  const std::int64_t deleted = bench::take_count(argc, argv, "--deleted=", 0);
  const bool retire = switched_off > 0 || deleted > 0;
  const auto folder = retire ? bench::scratch_folder("medicine-search") : bench::default_shop_folder(g_size);
  std::fprintf(stderr, "shop: %s\n", folder.c_str());
  const auto started = Clock::now();
  bench::OpenedShop shop =
      retire ? bench::open_synthetic_shop_copy(folder, g_size) : bench::open_synthetic_shop(folder, g_size);
  g_shop = &shop;
  if (retire && !retire_medicines(*shop.app, switched_off, deleted)) return 1;
  std::fprintf(stderr, "shop ready in %.1f s\n", ms_between(started, Clock::now()) / 1000);

  if (explain) {
    const app::Actor actor = actor_as(domain::Role::Cashier);
    for (const auto& c : search_cases()) {
      auto db = app::lock_db(*shop.app);
      bench::print_plans(**db, c.name, [&] {
        (void)app::search_medicines(**db, app::expiry_window_dates(),
                                    {c.q, c.filter, std::nullopt, c.limit, c.offset});
      });
    }
  }
  for (const auto& c : search_cases()) {
    benchmark::RegisterBenchmark((std::string("BM_ListMedicines/") + c.name).c_str(), BM_ListMedicines, c)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(c.offset > 0 || c.q.size() < 3 ? 20 : 100);
  }
  static std::vector<std::vector<std::string>> sampled(5);
  {
    auto db = app::lock_db(*shop.app);
    for (std::size_t letters = 1; letters <= sampled.size(); ++letters) {
      sampled[letters - 1] = sampled_prefixes(**db, letters, kPrefixesPerLength);
    }
  }
  for (std::size_t letters = 1; letters <= sampled.size(); ++letters) {
    const auto& prefixes = sampled[letters - 1];
    if (prefixes.empty()) continue;
    benchmark::RegisterBenchmark(fmt::format("BM_SampledPrefixes/letters_{}", letters).c_str(), BM_SampledPrefixes,
                                 prefixes)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(static_cast<std::int64_t>(prefixes.size()));
  }
  benchmark::RegisterBenchmark("BM_StockSummary", BM_StockSummary)->Unit(benchmark::kMillisecond)->Iterations(10);
  benchmark::RegisterBenchmark("BM_MedicineDetailLongLedger", BM_MedicineDetailLongLedger)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(100);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (retire) {
    shop.app.reset();
    std::filesystem::remove_all(folder);
  }
  return 0;
}
