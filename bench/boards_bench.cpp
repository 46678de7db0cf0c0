// The expiry board on the synthetic shop, whose batches expire from 120 days ago to over three
// years ahead (some tens of thousands within the board's window on the default shop). The
// board is built as the command builds it, under the lock, and written as the command's JSON
// answer; beside it the floor, the bare SQL of the same batch rows (the two halves with their
// order and caps, without the last supplier of each batch). Reports p50/p95 of both, their
// ratio, the batches within the window, the cards on the board and the answer's size. Before
// the runs, the query plans of the board's statements are printed. The prescription-order and
// purchase boards are timed the same way, each beside the bare SQL of its own head rows (the
// board's orders without their figures; the live purchase orders with the unexpired stock of
// every levelled medicine, which the purchase board's reorder list needs).
//
//   boards_bench [shop size options, see synthetic_shop.hpp] [--explain]
//                [buying side options (--suppliers= …): the shop with its buying side]
//                [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "app/boards/expiry_board.hpp"
#include "app/boards/purchase_board.hpp"
#include "app/rx_orders/rx_board.hpp"
#include "app/base/guards.hpp"
#include "bench_support.hpp"
#include "domain/dates.hpp"
#include "synthetic_shop.hpp"

namespace {

using namespace rv;

bench::OpenedShop* g_shop = nullptr;

std::string days_after(const domain::Date& today, std::int64_t days) {
  return domain::format_date(*domain::civil_from_days(domain::days_from_civil(today) + days));
}

// Steps every row of the statement under the lock; false on a failure.
template <class... A>
bool read_all(std::string_view sql, const A&... args) {
  auto db = app::lock_db(*g_shop->app);
  return db && bench::step_all(**db, sql, args...);
}

constexpr std::string_view kBatchRows =
    "SELECT b.id, b.medicine_id, m.name, m.pack_label, m.pack_size, b.batch_no, b.expiry, b.qty_units, "
    "b.mrp_paise, b.cost_paise, m.barcode, m.rack FROM batches b JOIN medicines m ON m.id = b.medicine_id "
    "WHERE b.deleted_at IS NULL AND b.qty_units > 0 AND ";

bool floor_rows(const std::string& today, const std::string& horizon) {
  return read_all(fmt::format("{}b.expiry < ?1 ORDER BY b.expiry DESC, m.name COLLATE NOCASE DESC LIMIT ?2",
                              kBatchRows),
                  today, app::kExpiredBatchCards) &&
         read_all(fmt::format("{}b.expiry >= ?1 AND b.expiry <= ?2 ORDER BY b.expiry, m.name COLLATE NOCASE LIMIT ?3",
                              kBatchRows),
                  today, horizon, app::kExpiringBatchCards);
}

void BM_ExpiryBoard(benchmark::State& state) {
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  const std::string today_text = domain::format_date(today);
  const std::string horizon = days_after(today, 90);
  app::Actor owner;
  owner.role = domain::Role::Admin;
  std::size_t cards = 0, bytes = 0;
  bench::time_against_floor(
      state,
      [&] {
        auto board = app::expiry_board(*g_shop->app, owner);
        if (!board) return false;
        std::string json;
        app::wire::write_record(json, *board, app::wire::WireRecord<app::Board>::layout());
        cards = board->cards.size();
        bytes = json.size();
        return true;
      },
      [&] { return floor_rows(today_text, horizon); });
  auto db = app::lock_db(*g_shop->app);
  const auto within = (*db)->query_int(
      "SELECT count(*) FROM batches WHERE deleted_at IS NULL AND qty_units > 0 AND expiry <= ?1", horizon);
  state.counters["batches_in_window"] = static_cast<double>(within.value_or(-1));
  state.counters["cards"] = static_cast<double>(cards);
  state.counters["answer_kb"] = static_cast<double>(bytes) / 1024.0;
}

// Builds the board as its command does and writes its JSON answer.
template <class Build>
bool board_answer(Build&& build, std::size_t& cards) {
  auto board = build();
  if (!board) return false;
  std::string json;
  app::wire::write_record(json, *board, app::wire::WireRecord<app::Board>::layout());
  cards = board->cards.size();
  return true;
}

void BM_RxBoard(benchmark::State& state) {
  app::Actor owner;
  owner.role = domain::Role::Admin;
  std::size_t cards = 0;
  bench::time_against_floor(
      state, [&] { return board_answer([&] { return app::rx_board(*g_shop->app, owner); }, cards); },
      [&] {
        return read_all(
            "SELECT o.id, o.order_no, o.status, o.status_at FROM rx_orders o WHERE o.deleted_at IS NULL AND o.id IN ("
            "SELECT id FROM rx_orders WHERE status IN ('on_hold', 'queue', 'packing', 'ready') UNION ALL "
            "SELECT id FROM rx_orders WHERE status IN ('delivered', 'cancelled') AND status_at >= ?1) "
            "ORDER BY o.status_at LIMIT ?2",
            domain::now_ms() - app::kRxClosedShownMs, app::kRxBoardCards);
      });
  state.counters["cards"] = static_cast<double>(cards);
}

void BM_PurchaseBoard(benchmark::State& state) {
  app::Actor owner;
  owner.role = domain::Role::Admin;
  const std::string today = domain::format_date(domain::ist_date_from_ms(domain::now_ms()));
  std::size_t cards = 0;
  // The floor: the live orders, and the unexpired stock of every levelled medicine, which no
  // list of the medicines low on stock can do without.
  bench::time_against_floor(
      state, [&] { return board_answer([&] { return app::purchase_board(*g_shop->app, owner); }, cards); },
      [&] {
        return read_all(
                   "SELECT id, po_no, supplier_name, status, est_total FROM purchase_orders WHERE deleted_at IS NULL "
                   "AND status IN ('open','partial') ORDER BY order_date DESC, created_at DESC LIMIT 500") &&
               read_all("SELECT m.id, (SELECT sum(b.qty_units) FROM batches b WHERE b.medicine_id = m.id "
                        "AND b.qty_units > 0 AND b.deleted_at IS NULL AND b.expiry >= ?1) "
                        "FROM medicines m WHERE m.deleted_at IS NULL AND m.active = 1 AND m.reorder_units > 0",
                        today);
      });
  state.counters["cards"] = static_cast<double>(cards);
  auto db = app::lock_db(*g_shop->app);
  const auto levelled = (*db)->query_int(
      "SELECT count(*) FROM medicines WHERE deleted_at IS NULL AND active = 1 AND reorder_units > 0");
  state.counters["levelled"] = static_cast<double>(levelled.value_or(-1));
}

}  // namespace

BENCHMARK(BM_ExpiryBoard)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RxBoard)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PurchaseBoard)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const bench::ShopSize size = bench::take_shop_size(argc, argv);
  const bool explain = bench::take_flag(argc, argv, "--explain");
  // With any of the buying side's options, the shop with its suppliers, bills and orders.
  const int before_buying = argc;
  const bench::BuyingSize buying = bench::take_buying_size(argc, argv);
  const bool with_buying = argc != before_buying;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::OpenedShop shop = with_buying ? bench::open_buying_shop(size, buying) : bench::open_default_shop(size);
  g_shop = &shop;
  if (explain) {
    auto db = app::lock_db(*shop.app);
    bench::print_plans(**db, "expiry_board", [&] {
      (void)app::build_expiry_board(**db, domain::ist_date_from_ms(domain::now_ms()), true);
    });
    bench::print_plans(**db, "rx_board", [&] {
      const std::int64_t now = domain::now_ms();
      (void)app::build_rx_board(**db, domain::ist_date_from_ms(now), now);
    });
    bench::print_plans(**db, "purchase_board", [&] {
      (void)app::build_purchase_board(**db, domain::ist_date_from_ms(domain::now_ms()));
    });
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
