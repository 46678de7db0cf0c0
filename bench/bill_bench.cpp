// The counter's two hot paths on a small generated shop: quoting a bill (every keystroke) and
// posting it (every save), at 5, 50 and 200 lines. Each runs interleaved with its floor, the
// raw SQL of the same rows on the same database (the reads of the medicines and their batches
// for the quote; the inserts of the bill, its lines, payment and stock moves in one
// transaction for the posting), and reports p50/p95 of both in milliseconds and their ratios.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/sales/bill_posting.hpp"
#include "bench_support.hpp"
#include "app/sales/bill_quote.hpp"
#include "domain/dates.hpp"
#include "storage/connection.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/migrations.hpp"

namespace {

using namespace rv;
using bench::Clock;

constexpr int kMedicines = 400;

class BillShop {
 public:
  BillShop() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rivano-bill-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    auto db = storage::open_database(dir_ / "rivano.db", std::vector<std::uint8_t>(32, 0x42));
    if (!db) throw std::runtime_error(storage::describe_storage_error(db.error()));
    db_ = std::move(*db);
    if (!storage::migrate_new_database(db_)) throw std::runtime_error("migrations failed");
    actor_.user_id = storage::new_row_id();
    actor_.role = domain::Role::Admin;
    actor_.identity = storage::new_install_identity("org", "branch", "device");
    actor_.identity.created_by = actor_.user_id;
    today_ = domain::format_date(domain::ist_date_from_ms(domain::now_ms()));
    fill();
  }
  ~BillShop() {
    db_.close();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  app::BillInput input(int lines, int offset) const {
    app::BillInput in;
    in.request_id = storage::new_row_id();
    for (int i = 0; i < lines; ++i) {
      in.lines.push_back({medicines_[static_cast<std::size_t>((offset + i) % kMedicines)], std::nullopt, 2, 0});
    }
    return in;
  }

  app::BillQuote quote(const app::BillInput& in) {
    auto q = app::build_bill_quote(actor_, db_, in, settings_, today_);
    if (!q) throw std::runtime_error(q.error().message);
    return std::move(*q);
  }

  // The input with its cash payment, as the screen sends it after showing the quote.
  app::BillInput paid_input(int lines, int offset) {
    app::BillInput in = input(lines, offset);
    in.payments = {{domain::PaymentMode::Cash, quote(in).totals.grand_total, ""}};
    return in;
  }

  // What post_bill does under the lock: the quote again, then the transaction.
  void post(const app::BillInput& in) {
    const app::BillQuote q = quote(in);
    if (!q.problems.empty()) throw std::runtime_error(q.problems.front().message);
    const app::BillPosting p = app::bill_posting_of(q, in, settings_, today_, "2526", "");
    if (!app::insert_bill(db_, actor_, p)) throw std::runtime_error("posting failed");
  }

  // The same reads as a quote, as bare SQL.
  void raw_reads(const app::BillInput& in) {
    for (const auto& line : in.lines) {
      auto m = db_.query_row("SELECT name, pack_size, gst_rate_bp, schedule, active FROM medicines WHERE id = ?1",
                             line.medicine_id.text());
      if (!m || !*m) throw std::runtime_error("medicine read failed");
      m->reset();
      auto b = db_.prepare("SELECT id, batch_no, expiry, mrp_paise, sale_paise, cost_paise, qty_units FROM batches "
                           "WHERE medicine_id = ?1 AND deleted_at IS NULL AND qty_units > 0 "
                           "ORDER BY expiry, created_at");
      if (!b) throw std::runtime_error("prepare failed");
      b->bind_all(line.medicine_id.text());
      while (*b->step()) {
      }
    }
  }

  // The rows a posting of `in` writes, inserted by hand in one transaction: the bill, its
  // lines (one batch each), one payment, the batch balances and the stock moves.
  void raw_post(const app::BillInput& in) {
    auto tx = storage::Transaction::begin(db_);
    if (!tx) throw std::runtime_error("begin failed");
    const std::int64_t now = domain::now_ms();
    const std::string sale_id = storage::new_row_id().text();
    const auto& id = actor_.identity;
    const std::string by = actor_.user_id.text();
    auto ok = db_.execute(
        "INSERT INTO sales (id, org_id, branch_id, device_id, created_at, created_by, updated_at, request_id, "
        "bill_no, fy, bill_date, supply, gross, discount, taxable, cgst, sgst, igst, round_off, grand_total, "
        "paid, credit) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?5, ?7, ?8, '2526', ?9, 'no_tax', 100, 0, 100, 0, 0, 0, 0, "
        "100, 100, 0)",
        sale_id, id.org_id, id.branch_id, id.device_id, now, by, in.request_id.text(), "R/" + sale_id, today_);
    if (!ok) throw std::runtime_error("raw sale failed");
    std::int64_t position = 0;
    for (const auto& line : in.lines) {
      const std::string batch = first_batch_[line.medicine_id.text()];
      ok = db_.execute(
          "INSERT INTO sale_lines (id, org_id, branch_id, device_id, created_at, created_by, updated_at, sale_id, "
          "position, medicine_id, batch_id, name, pack_size, batch_no, expiry, units, mrp, rate, gst_bp, gross, "
          "discount, taxable, cgst, sgst, igst, total) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?5, ?7, ?8, ?9, ?10, "
          "'Medicine', 10, 'B1', '2099-12-31', 2, 3000, 3000, 1200, 600, 0, 536, 32, 32, 0, 600)",
          storage::new_row_id().text(), id.org_id, id.branch_id, id.device_id, now, by, sale_id, position++,
          line.medicine_id.text(), batch);
      if (!ok) throw std::runtime_error("raw line failed");
      ok = db_.execute("UPDATE batches SET qty_units = qty_units - 2, updated_at = ?2, version = version + 1 "
                       "WHERE id = ?1",
                       batch, now);
      if (!ok) throw std::runtime_error("raw batch failed");
      ok = db_.execute(
          "INSERT INTO stock_moves (id, org_id, branch_id, device_id, created_at, created_by, updated_at, batch_id, "
          "medicine_id, kind, qty_units, balance_after, ref_entity, ref_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?5, "
          "?7, ?8, 'sale', -2, 1, 'sales', ?9)",
          storage::new_row_id().text(), id.org_id, id.branch_id, id.device_id, now, by, batch,
          line.medicine_id.text(), sale_id);
      if (!ok) throw std::runtime_error("raw move failed");
    }
    ok = db_.execute(
        "INSERT INTO sale_payments (id, org_id, branch_id, device_id, created_at, created_by, updated_at, sale_id, "
        "mode, amount) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?5, ?7, 'cash', 100)",
        storage::new_row_id().text(), id.org_id, id.branch_id, id.device_id, now, by, sale_id);
    if (!ok || !tx->commit()) throw std::runtime_error("raw payment failed");
  }

 private:
  void fill() {
    auto tx = storage::Transaction::begin(db_);
    for (int i = 0; i < kMedicines; ++i) {
      storage::MedicineFields f;
      f.name = "Medicine " + std::to_string(i);
      f.manufacturer = "Maker " + std::to_string(i % 40);
      f.product_type = "medicine";
      f.pack_unit = "strip";
      f.loose_unit = "tablet";
      f.pack_size = 10;
      f.sell_loose = true;
      f.gst_rate_bp = 1200;
      auto id = storage::insert_medicine(db_, actor_.identity, f, std::nullopt);
      if (!id) throw std::runtime_error("medicine failed");
      medicines_.push_back(*id);
      for (int b = 0; b < 3; ++b) {
        storage::NewBatch batch{"B" + std::to_string(b), b == 0 ? "2020-01-31" : "2099-0" + std::to_string(b) + "-28",
                                std::nullopt, 3000, 3000, 2000};
        auto bid = storage::insert_batch(db_, actor_.identity, *id, batch, std::nullopt);
        if (!bid || !storage::apply_stock_move(db_, actor_.identity, *bid,
                                               {"", 10'000'000, std::nullopt, storage::StockMoveKind::Opening})) {
          throw std::runtime_error("batch failed");
        }
        if (b == 1) first_batch_[id->text()] = bid->text();
      }
    }
    if (!tx || !tx->commit()) throw std::runtime_error("fill failed");
  }

  std::filesystem::path dir_;
  storage::Db db_;
  app::Actor actor_;
  app::ShopSettings settings_;
  std::string today_;
  std::vector<storage::RowId> medicines_;
  std::map<std::string, std::string> first_batch_;
};

// The work's p50/p95 beside the floor's, and their ratios.
void report(benchmark::State& state, const std::vector<double>& work, const std::vector<double>& floor) {
  bench::report_percentiles(state, work);
  bench::report_percentiles(state, floor, "floor_");
  const double f50 = bench::percentile(floor, 0.50), f95 = bench::percentile(floor, 0.95);
  state.counters["ratio_p50"] = f50 > 0 ? bench::percentile(work, 0.50) / f50 : 0;
  state.counters["ratio_p95"] = f95 > 0 ? bench::percentile(work, 0.95) / f95 : 0;
}

void BM_QuoteBill(benchmark::State& state) {
  BillShop shop;
  const int lines = static_cast<int>(state.range(0));
  std::vector<double> work, floor;
  int n = 0;
  for (auto _ : state) {
    const app::BillInput in = shop.input(lines, n++ * 7);
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(shop.quote(in));
    auto t1 = Clock::now();
    shop.raw_reads(in);
    auto t2 = Clock::now();
    work.push_back(bench::ms_between(t0, t1));
    floor.push_back(bench::ms_between(t1, t2));
  }
  report(state, work, floor);
}
BENCHMARK(BM_QuoteBill)->Arg(5)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_PostBill(benchmark::State& state) {
  BillShop shop;
  const int lines = static_cast<int>(state.range(0));
  std::vector<double> work, floor;
  int n = 0;
  for (auto _ : state) {
    const app::BillInput in = shop.paid_input(lines, n * 7);
    const app::BillInput raw = shop.input(lines, n++ * 7);
    auto t0 = Clock::now();
    shop.post(in);
    auto t1 = Clock::now();
    shop.raw_post(raw);
    auto t2 = Clock::now();
    work.push_back(bench::ms_between(t0, t1));
    floor.push_back(bench::ms_between(t1, t2));
  }
  report(state, work, floor);
}
BENCHMARK(BM_PostBill)->Arg(5)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
