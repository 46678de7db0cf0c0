// Saving a medicine on the shop: `save_medicine` editing an existing medicine (its rack, each
// time another medicine with a barcode, so the barcode and the name are checked against the
// whole master) beside its floor, the bare UPDATE of the same row in a transaction of its
// own; and `ensure_barcodes` giving 20 medicines without one their codes, beside the bare
// UPDATEs of the same 20 rows. Saving writes, so the benchmark runs on a copy of the shop,
// removed afterwards. With --explain: the plans of every statement one save runs.
//
//   medicine_save_bench [shop size options, see synthetic_shop.hpp] [--explain] [--runs=N]
//                       [benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/base/guards.hpp"
#include "app/medicines/generated_barcodes.hpp"
#include "app/medicines/medicines.hpp"
#include "bench_support.hpp"
#include "domain/dates.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/row_reads.hpp"
#include "synthetic_shop.hpp"

namespace {

using namespace rv;

constexpr std::size_t kCodesEach = 20;

struct SaveBench {
  bench::OpenedShop shop;
  app::Actor owner;
  std::string today;
  std::vector<storage::RowId> with_barcode;
  std::vector<storage::RowId> without_barcode;
};

SaveBench* g = nullptr;

std::vector<storage::RowId> medicine_ids(storage::Db& db, std::string_view where, std::int64_t limit) {
  std::vector<storage::RowId> ids;
  auto stmt = db.prepare(fmt::format("SELECT id FROM medicines WHERE deleted_at IS NULL AND {} LIMIT ?1", where));
  if (!stmt) return ids;
  stmt->bind_all(limit);
  while (stmt->step().value_or(false)) {
    if (auto id = storage::column_row_id(*stmt, 0)) ids.push_back(*id);
  }
  return ids;
}

// The rack of the n-th medicine with a barcode, through the command as the form saves it.
bool save_rack(std::int64_t n) {
  app::AppState& app = *g->shop.app;
  const storage::RowId& id = g->with_barcode[static_cast<std::size_t>(n) % g->with_barcode.size()];
  storage::Medicine medicine;
  {
    auto db = app::lock_db(app);
    if (!db) return false;
    auto read = storage::get_medicine(**db, id, g->today);
    if (!read) return false;
    medicine = std::move(*read);
  }
  storage::MedicineFields fields = medicine;
  fields.rack = fmt::format("S{}", n % 1000);
  return app::save_medicine(app, g->owner, {app::RowKey{id, medicine.version}, fields}).has_value();
}

bool bare_rack(std::int64_t n) {
  const storage::RowId& id = g->with_barcode[static_cast<std::size_t>(n) % g->with_barcode.size()];
  auto db = app::lock_db(*g->shop.app);
  if (!db) return false;
  return (*db)->exec("BEGIN IMMEDIATE").has_value() &&
         bench::step_all(**db, "UPDATE medicines SET rack = ?1 WHERE id = ?2", fmt::format("F{}", n % 1000), id.text()) &&
         (*db)->exec("COMMIT").has_value();
}

std::vector<storage::RowId> codes_batch(std::int64_t n) {
  const auto from = static_cast<std::size_t>(n) * kCodesEach;
  if (from + kCodesEach > g->without_barcode.size()) return {};
  return {g->without_barcode.begin() + static_cast<std::ptrdiff_t>(from),
          g->without_barcode.begin() + static_cast<std::ptrdiff_t>(from + kCodesEach)};
}

void BM_SaveMedicine(benchmark::State& state) {
  bench::time_against_floor_after(state, [](std::int64_t) {}, save_rack, bare_rack);
}

// Each turn takes 20 medicines still without a code; the floor writes codes of its own to the
// next 20 (so both write rows that had none).
void BM_EnsureBarcodes(benchmark::State& state) {
  bench::time_against_floor_after(
      state, [](std::int64_t) {},
      [](std::int64_t n) {
        const auto ids = codes_batch(2 * n);
        return !ids.empty() && app::ensure_barcodes(*g->shop.app, g->owner, {ids}).has_value();
      },
      [](std::int64_t n) {
        const auto ids = codes_batch(2 * n + 1);
        auto db = app::lock_db(*g->shop.app);
        if (ids.empty() || !db || !(*db)->exec("BEGIN IMMEDIATE")) return false;
        for (const storage::RowId& id : ids) {
          if (!bench::step_all(**db, "UPDATE medicines SET barcode = ?1 WHERE id = ?2", "FLOOR" + id.text(), id.text())) return false;
        }
        return (*db)->exec("COMMIT").has_value();
      });
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ShopSize size = bench::take_shop_size(argc, argv);
  const bool explain = bench::take_flag(argc, argv, "--explain");
  const std::int64_t runs = bench::take_count(argc, argv, "--runs=", 50);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const auto scratch = bench::scratch_folder("medicine-save");
  SaveBench b{bench::open_synthetic_shop_copy(scratch, size), {}, {}, {}, {}};
  b.owner = bench::shop_owner(*b.shop.app);
  b.today = domain::format_date(domain::ist_date_from_ms(domain::now_ms()));
  storage::Db* writer = nullptr;
  {
    auto db = app::lock_db(*b.shop.app);
    if (!db) return 1;
    writer = &**db;
    b.with_barcode = medicine_ids(**db, "barcode <> ''", runs);
    b.without_barcode = medicine_ids(**db, "barcode = ''", runs * 2 * static_cast<std::int64_t>(kCodesEach) + 2 * kCodesEach);
  }
  g = &b;
  if (b.with_barcode.empty() || b.without_barcode.size() < 2 * kCodesEach) {
    std::fprintf(stderr, "the shop has too few medicines\n");
    return 1;
  }
  if (explain) {
    bench::print_plans(*writer, "save_medicine, an edit", [] { (void)save_rack(0); });
    bench::print_plans(*writer, "ensure_barcodes, 20 medicines", [] {
      (void)app::ensure_barcodes(*g->shop.app, g->owner, {codes_batch(0)});
    });
    b.without_barcode.erase(b.without_barcode.begin(), b.without_barcode.begin() + kCodesEach);
  }
  benchmark::RegisterBenchmark("BM_SaveMedicine", BM_SaveMedicine)->Iterations(runs)->Unit(benchmark::kMillisecond);
  const std::int64_t code_turns = static_cast<std::int64_t>(b.without_barcode.size() / (2 * kCodesEach));
  if (code_turns > 0) {
    benchmark::RegisterBenchmark("BM_EnsureBarcodes", BM_EnsureBarcodes)
        ->Iterations(std::min<std::int64_t>(runs, code_turns))
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g = nullptr;
  b.shop = {};
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return 0;
}
