// The buying side's two lists on the synthetic shop grown by its buying side (suppliers, posted
// bills over the shop's batches, reorder levels): the reorder list for every supplier and for the
// busiest one, and the lines the busiest supplier can take back, whole and searched. Each is
// run as its command runs it, under the lock, beside a floor: the bare SQL that reads the same
// rows (for the reorder list, the levelled medicines' unexpired stock in the list's order and
// the latest bill line of each until 500 are kept; for the returnable lines, the supplier's live
// bill lines with their batches, searched where the call is). Reports p50/p95 of both and their
// ratios; with --explain the plans of the statements each call runs are printed first.
//
//   reorder_bench [shop size options, see synthetic_shop.hpp] [--suppliers=150]
//                 [--purchase-lines=1000000] [--reorder-levels=50000] [--explain]
//                 [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/base/guards.hpp"
#include "app/purchases/purchase_return_pricing.hpp"
#include "app/purchases/reorder_list.hpp"
#include "bench_support.hpp"
#include "domain/dates.hpp"
#include "storage/row_reads.hpp"
#include "synthetic_shop.hpp"

namespace {

using namespace rv;

bench::OpenedShop* g_shop = nullptr;
app::Actor g_owner;
storage::RowId g_supplier;
std::string g_today;

constexpr std::string_view kLevelledStock =
    "SELECT m.id, m.name, m.reorder_units, coalesce((SELECT sum(b.qty_units) FROM batches b WHERE b.medicine_id = "
    "m.id AND b.qty_units > 0 AND b.deleted_at IS NULL AND b.expiry >= ?1), 0) AS units FROM medicines m WHERE "
    "m.deleted_at IS NULL AND m.active = 1 AND m.reorder_units > 0 AND units <= m.reorder_units ORDER BY "
    "units * 1.0 / m.reorder_units, m.name COLLATE NOCASE";
constexpr std::string_view kLatestLine =
    "SELECT p.supplier_id, p.supplier_name, l.rate FROM purchase_lines l JOIN purchases p ON p.id = l.purchase_id "
    "WHERE l.medicine_id = ?1 AND p.status = 'posted' AND l.qty > 0 ORDER BY p.received_date DESC, "
    "p.created_at DESC LIMIT 1";

// The medicines low on stock in the list's order, and the latest paid line of each until 500 are
// kept: of the first 500, or of as many as it takes to find 500 last bought from the supplier.
bool floor_reorder(const std::string& supplier) {
  auto db = app::lock_db(*g_shop->app);
  if (!db) return false;
  auto stmt = (*db)->prepare(kLevelledStock);
  if (!stmt) return false;
  stmt->bind_all(g_today);
  std::vector<std::string> low;
  while (true) {
    auto more = stmt->step();
    if (!more) return false;
    if (!*more) break;
    low.push_back(stmt->text(0));
  }
  auto latest = (*db)->prepare(kLatestLine);
  if (!latest) return false;
  std::int64_t kept = 0;
  for (const std::string& id : low) {
    if (kept == app::kReorderListLimit) break;
    latest->bind_all(id);
    auto row = latest->step();
    if (!row) return false;
    if (supplier.empty() || (*row && latest->text(0) == supplier)) ++kept;
    latest->reset();
  }
  return true;
}

constexpr std::string_view kSupplierLines =
    "SELECT l.id, l.name, l.batch_no, l.expiry, l.units - l.returned_units, b.qty_units FROM purchases p "
    "JOIN purchase_lines l ON l.purchase_id = p.id JOIN batches b ON b.id = l.batch_id WHERE p.supplier_id = ?1 "
    "AND p.status = 'posted' AND p.deleted_at IS NULL AND l.deleted_at IS NULL";

bool floor_returnable(const std::string& q) {
  auto db = app::lock_db(*g_shop->app);
  if (!db) return false;
  if (q.empty()) return bench::step_all(**db, kSupplierLines, g_supplier.text());
  return bench::step_all(**db,
                         std::string(kSupplierLines) +
                             " AND (l.name LIKE '%' || ?2 || '%' OR l.batch_no LIKE ?2 || '%' OR p.invoice_no "
                             "LIKE '%' || ?2 || '%' OR p.grn_no LIKE '%' || ?2 || '%')",
                         g_supplier.text(), q);
}

void BM_ReorderList(benchmark::State& state) {
  bench::time_against_floor(
      state, [] { return app::reorder_list(*g_shop->app, g_owner, {}).has_value(); },
      [] { return floor_reorder(""); });
}

void BM_ReorderListForSupplier(benchmark::State& state) {
  bench::time_against_floor(
      state, [] { return app::reorder_list(*g_shop->app, g_owner, {g_supplier}).has_value(); },
      [] { return floor_reorder(g_supplier.text()); });
}

void BM_ReturnableLines(benchmark::State& state) {
  bench::time_against_floor(
      state,
      [] { return app::find_returnable_lines(*g_shop->app, g_owner, {g_supplier, "", ""}).has_value(); },
      [] { return floor_returnable(""); });
}

// Texts a person types: part of a name, a batch number's start, an invoice number's start.
const std::vector<std::string> kSearches = {"pa", "ce", "A1", "SI-00", "zo", "lol", "K2", "ti"};

void BM_ReturnableLinesSearch(benchmark::State& state) {
  std::size_t i = 0;
  std::string q;
  bench::time_against_floor(
      state,
      [&] {
        q = kSearches[i++ % kSearches.size()];
        return app::find_returnable_lines(*g_shop->app, g_owner, {g_supplier, q, ""}).has_value();
      },
      [&] { return floor_returnable(q); });
}

}  // namespace

BENCHMARK(BM_ReorderList)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReorderListForSupplier)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReturnableLines)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReturnableLinesSearch)->Iterations(16)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const bench::ShopSize size = bench::take_shop_size(argc, argv);
  const bench::BuyingSize buying = bench::take_buying_size(argc, argv);
  const bool explain = bench::take_flag(argc, argv, "--explain");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::OpenedShop shop = bench::open_buying_shop(size, buying);
  g_shop = &shop;
  g_owner = bench::shop_owner(*shop.app);
  g_today = domain::format_date(domain::ist_date_from_ms(domain::now_ms()));
  const auto supplier = storage::parse_row_id(shop.facts.busiest_supplier_id);
  if (!supplier) {
    std::fprintf(stderr, "the shop has no buying side\n");
    return 1;
  }
  g_supplier = *supplier;
  if (explain) {
    // The calls take the lock themselves: trace the connection from outside it.
    storage::Db* connection = [] {
      auto db = app::lock_db(*g_shop->app);
      return db ? &**db : nullptr;
    }();
    if (!connection) return 1;
    bench::print_plans(*connection, "reorder_list", [] { (void)app::reorder_list(*g_shop->app, g_owner, {}); });
    bench::print_plans(*connection, "returnable_lines q=\"pa\"", [] {
      (void)app::find_returnable_lines(*g_shop->app, g_owner, {g_supplier, "pa", "2030-01-01"});
    });
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
