// A stock list of 20,000 rows brought into the synthetic shop and taken out again: the plan,
// the commit and the undo through the commands' own operations, over several rounds (each undo
// leaves the shop as the next round needs it; the first round, on cold pages, is shown apart).
// Per step: the wall time, the longest wait of a second thread that takes the database lock
// every millisecond, the longest save (and quote) of a 5-line bill that the counter makes
// every ~100 ms meanwhile (medicines the list does not name), and the process's peak memory
// during the step.
// The plan's floor is the bare SQL of the three reads it makes, stepped without building
// records; the commit's and the undo's, the same rows written by bare SQL.
// The file names 10,000 medicines, each on two lines with its own batch; one in ten is already
// in the shop's master.
//
//   stock_import_bench [shop size options, see synthetic_shop.hpp: 20,000 medicines by default;
//                      --medicines=300000 for the default shop]
//                      [--rounds=N (4)] [--explain: the query plans of a commit and its undo]
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/base/guards.hpp"
#include "app/import/stock_import.hpp"
#include "domain/dates.hpp"
#include "domain/checks.hpp"
#include "bench_support.hpp"
#include "counter_bills.hpp"
#include "stock_list_file.hpp"
#include "storage/identity.hpp"
#include "synthetic_shop.hpp"

namespace {

using namespace rv;
using namespace std::chrono_literals;

constexpr int kRows = bench::kStockListRows;
using bench::write_stock_list;

// The kernel's high-water mark of this process's resident memory, in MB; reset_peak_memory
// starts it again from what is resident now.
long peak_memory_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6)) / 1024;
  }
  return 0;
}
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Takes the database lock every millisecond, as the counter saving bills would, and keeps the
// longest wait.
class LockProbe {
 public:
  explicit LockProbe(app::AppState& app) : app_(app), thread_([this] { run(); }) {}
  ~LockProbe() {
    stop_ = true;
    thread_.join();
  }
  // The longest wait since the last call, in ms, once the step before has let go of the lock.
  double take_longest() {
    std::this_thread::sleep_for(20ms);
    return static_cast<double>(longest_us_.exchange(0)) / 1000.0;
  }

 private:
  void run() {
    while (!stop_) {
      const auto start = bench::Clock::now();
      { auto db = app::lock_db(app_); }
      const auto waited =
          std::chrono::duration_cast<std::chrono::microseconds>(bench::Clock::now() - start).count();
      std::int64_t seen = longest_us_.load();
      while (waited > seen && !longest_us_.compare_exchange_weak(seen, waited)) {
      }
      std::this_thread::sleep_for(1ms);
    }
  }

  app::AppState& app_;
  std::atomic<bool> stop_ = false;
  std::atomic<std::int64_t> longest_us_ = 0;
  std::thread thread_;
};

// What one step took in each round.
struct Step {
  std::vector<double> wall, lock_wait, longest_bill, longest_quote;
  std::int64_t bills = 0;
  long peak_mb = 0;
};

// Runs the step, timed, with the lock probe's longest wait, the counter's longest bill and the
// peak memory.
template <class F>
bool measure(Step& step, LockProbe& probe, bench::CounterBills& counter, F&& call) {
  probe.take_longest();
  counter.take_longest();
  reset_peak_memory();
  const auto start = bench::Clock::now();
  const bool ok = call();
  step.wall.push_back(bench::ms_between(start, bench::Clock::now()));
  step.lock_wait.push_back(probe.take_longest());
  const auto longest = counter.take_longest();
  step.longest_bill.push_back(longest.save_ms);
  step.longest_quote.push_back(longest.quote_ms);
  step.bills += longest.bills;
  step.peak_mb = std::max(step.peak_mb, peak_memory_mb());
  return ok;
}

// The plan's three reads of the shop, stepped without building records.
bool plan_floor(app::AppState& app) {
  auto db = app::lock_db(app);
  if (!db) return false;
  for (const char* sql :
       {"SELECT id, name_key, manufacturer_key, pack_size FROM medicines WHERE deleted_at IS NULL AND active = 1",
        "SELECT medicine_id, upper(batch_no), mrp_paise FROM batches WHERE deleted_at IS NULL",
        "SELECT barcode FROM medicines WHERE deleted_at IS NULL AND barcode <> ''"}) {
    auto stmt = (**db).prepare(sql);
    if (!stmt) return false;
    while (stmt->step().value_or(false)) {
    }
  }
  return true;
}

// The commit's floor: the same rows (the new medicines, each batch at its balance with its
// opening move, a change-log row for each row written) inserted by bare SQL, prepared once,
// in one transaction, committed. Each floor adds its rows to the copied shop under names of
// its own (`round` keeps them apart), so the floors run after the rounds.
bool floor_failed(storage::Db& db) {
  std::fprintf(stderr, "commit floor: %s\n", db.last_error().message.c_str());
  (void)db.exec("ROLLBACK");
  return false;
}

bool commit_floor(app::AppState& app, const app::ImportPlan& plan, int round) {
  auto db = app::lock_db(app);
  if (!db) return false;
  storage::Db& raw = **db;
  const auto& who = app.identity;
  const std::string payload(240, 'x');  // about a logged row's payload
  auto medicine = raw.prepare_uncached(
      "INSERT INTO medicines (id, org_id, branch_id, device_id, created_at, updated_at, name, name_key, "
      "manufacturer, manufacturer_key, pack_size, hsn, gst_rate_bp) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, ?8, ?9, "
      "?10, ?11, ?12)");
  auto batch = raw.prepare_uncached(
      "INSERT INTO batches (id, org_id, branch_id, device_id, created_at, updated_at, medicine_id, batch_no, "
      "expiry, mrp_paise, sale_paise, qty_units) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
  auto move = raw.prepare_uncached(
      "INSERT INTO stock_moves (id, org_id, branch_id, device_id, created_at, updated_at, batch_id, medicine_id, "
      "kind, qty_units, balance_after, ref_entity, ref_id) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, 'opening', ?8, "
      "?8, 'imports', ?9)");
  auto logged = raw.prepare_uncached(
      "INSERT INTO change_log (at, device_id, entity, entity_id, op, payload) VALUES (?1, ?2, ?3, ?4, 'insert', ?5)");
  if (!medicine || !batch || !move || !logged || !raw.exec("BEGIN")) return floor_failed(raw);
  const std::int64_t now = domain::now_ms();
  const std::string reference = storage::new_row_id().text();
  const auto log = [&](std::string_view entity, const std::string& id) {
    logged->reset();
    logged->bind_all(now, who.device_id, entity, id, payload);
    return logged->run().has_value();
  };
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < plan.planned_medicines.size(); ++i) {
    const app::PlannedMedicine& planned = plan.planned_medicines[i];
    if (planned.medicine_id) {
      ids.push_back(planned.medicine_id->text());
      continue;
    }
    ids.push_back(storage::new_row_id().text());
    const std::string name = fmt::format("Floor {} {}", round, i);
    medicine->reset();
    medicine->bind_all(ids.back(), who.org_id, who.branch_id, who.device_id, now, name,
                       domain::make_name_key(name), planned.fields.manufacturer,
                       domain::make_name_key(planned.fields.manufacturer), planned.fields.pack_size,
                       planned.fields.hsn, static_cast<std::int64_t>(planned.fields.gst_rate_bp));
    if (!medicine->run() || !log("medicines", ids.back())) return floor_failed(raw);
  }
  for (const app::PlannedBatch& planned : plan.planned_batches) {
    const std::string id = storage::new_row_id().text();
    batch->reset();
    batch->bind_all(id, who.org_id, who.branch_id, who.device_id, now, ids[planned.medicine],
                    fmt::format("F{}{}", round, planned.batch_no), domain::format_date(planned.expiry),
                    planned.mrp_paise, planned.sale_paise, planned.units);
    if (!batch->run() || !log("batches", id)) return floor_failed(raw);
    const std::string move_id = storage::new_row_id().text();
    move->reset();
    move->bind_all(move_id, who.org_id, who.branch_id, who.device_id, now, id, ids[planned.medicine],
                   planned.units, reference);
    if (!move->run() || !log("stock_moves", move_id)) return floor_failed(raw);
  }
  return raw.exec("COMMIT").has_value();
}

// The undo's floor: the import's batches and medicines read and taken out again by bare SQL,
// prepared once, in one transaction: each batch's balance and deletion in one update, with its
// reversing move and three change-log rows; each medicine's deletion with its change-log row.
// The checkpoint that such a commit sets off (the write-ahead log is past its 1,000 pages) is
// run by hand after it, so that `checkpoint_ms` says how much of the floor it is.
bool undo_floor(app::AppState& app, const storage::RowId& import_id, double& checkpoint_ms) {
  auto db = app::lock_db(app);
  if (!db) return false;
  storage::Db& raw = **db;
  const auto& who = app.identity;
  auto batches = raw.prepare_uncached(
      "SELECT id, qty_units, medicine_id FROM batches WHERE import_id = ?1 AND deleted_at IS NULL");
  auto medicines = raw.prepare_uncached("SELECT id FROM medicines WHERE import_id = ?1 AND deleted_at IS NULL");
  auto batch = raw.prepare_uncached(
      "UPDATE batches SET qty_units = 0, deleted_at = ?1, updated_at = ?1, version = version + 2 WHERE id = ?2");
  auto medicine = raw.prepare_uncached(
      "UPDATE medicines SET deleted_at = ?1, updated_at = ?1, version = version + 1 WHERE id = ?2");
  auto move = raw.prepare_uncached(
      "INSERT INTO stock_moves (id, org_id, branch_id, device_id, created_at, updated_at, batch_id, medicine_id, "
      "kind, qty_units, balance_after, reason, ref_entity, ref_id) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, 'adjust', "
      "?8, 0, 'Import undone', 'imports', ?9)");
  auto logged = raw.prepare_uncached(
      "INSERT INTO change_log (at, device_id, entity, entity_id, op, payload) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!batches || !medicines || !batch || !medicine || !move || !logged || !raw.exec("BEGIN")) {
    return floor_failed(raw);
  }
  const std::int64_t now = domain::now_ms();
  const std::string reference = import_id.text();
  const auto log = [&](std::string_view entity, const std::string& id, std::string_view op, std::string_view payload) {
    logged->reset();
    logged->bind_all(now, who.device_id, entity, id, op, payload);
    return logged->run().has_value();
  };
  struct Held {
    std::string id, medicine;
    std::int64_t units = 0;
  };
  std::vector<Held> held;
  batches->bind_all(reference);
  while (batches->step().value_or(false)) held.push_back({batches->text(0), batches->text(2), batches->int64(1)});
  std::vector<std::string> removed;
  medicines->bind_all(reference);
  while (medicines->step().value_or(false)) removed.push_back(medicines->text(0));
  const std::string payload(240, 'x');  // about a logged move's payload
  for (const Held& h : held) {
    batch->reset();
    batch->bind_all(now, h.id);
    const std::string move_id = storage::new_row_id().text();
    move->reset();
    move->bind_all(move_id, who.org_id, who.branch_id, who.device_id, now, h.id, h.medicine, -h.units, reference);
    if (!batch->run() || !log("batches", h.id, "update", "{\"qty_units\":0}") || !move->run() ||
        !log("stock_moves", move_id, "insert", payload) || !log("batches", h.id, "delete", "{}")) {
      return floor_failed(raw);
    }
  }
  for (const std::string& id : removed) {
    medicine->reset();
    medicine->bind_all(now, id);
    if (!medicine->run() || !log("medicines", id, "delete", "{}")) return floor_failed(raw);
  }
  if (!raw.exec("PRAGMA wal_autocheckpoint = 0") || !raw.exec("COMMIT")) return floor_failed(raw);
  const auto checkpoint_start = bench::Clock::now();
  const bool checkpointed = raw.exec("PRAGMA wal_checkpoint(PASSIVE)").has_value();
  checkpoint_ms = bench::ms_between(checkpoint_start, bench::Clock::now());
  return checkpointed && raw.exec("PRAGMA wal_autocheckpoint = 1000").has_value();
}

// The rounds after the first; the first alone when there is no other.
std::vector<double> warm(const std::vector<double>& samples) {
  return samples.size() > 1 ? std::vector<double>(samples.begin() + 1, samples.end()) : samples;
}

// The first round meets the copied shop's pages cold; the percentiles are of the rounds after.
void report(const char* name, const Step& step) {
  const auto wall = warm(step.wall), lock_wait = warm(step.lock_wait), bill = warm(step.longest_bill),
             quote = warm(step.longest_quote);
  std::printf("%-7s wall p50 %.0f ms, p95 %.0f ms; counter waits up to p50 %.0f ms, p95 %.0f ms; "
              "first round %.0f ms (waits %.0f ms); peak memory %ld MB\n",
              name, bench::percentile(wall, 0.50), bench::percentile(wall, 0.95),
              bench::percentile(lock_wait, 0.50), bench::percentile(lock_wait, 0.95), step.wall.front(),
              step.lock_wait.front(), step.peak_mb);
  std::printf("        longest post_bill meanwhile p50 %.0f ms, p95 %.0f ms, first round %.0f ms (%lld bills)\n",
              bench::percentile(bill, 0.50), bench::percentile(bill, 0.95), step.longest_bill.front(),
              static_cast<long long>(step.bills));
  std::printf("        longest quote_bill meanwhile p50 %.0f ms, p95 %.0f ms, first round %.0f ms\n",
              bench::percentile(quote, 0.50), bench::percentile(quote, 0.95), step.longest_quote.front());
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 4;
  const bool explain = bench::take_flag(argc, argv, "--explain");
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--rounds=")) rounds = std::max(1, std::stoi(std::string(arg.substr(9))));
  }
  const int given = argc;
  bench::ShopSize size = bench::take_shop_size(argc, argv);
  if (argc == given) size = {20'000, 40'000, 1'000, 100, 100, 100};  // no size asked for: a small shop
  // The commit and its undo leave rows behind: they run on a copy of the shop, one a process,
  // as other runs of the benchmark may share the temporary folder.
  const auto folder = bench::scratch_folder("stock-import");
  auto shop = bench::open_synthetic_shop_copy(folder, size);
  app::AppState& app = *shop.app;
  std::string path;
  std::vector<storage::RowId> counter_medicines;
  {
    auto db = app::lock_db(app);
    path = write_stock_list(folder / "stock.csv", **db);
    bench::save_counter_settings(**db);
    // Medicines the list does not name (it names some of the first thousand), so that the
    // counter never sells from an imported batch and the undo stays allowed.
    const std::string today = domain::format_date(domain::ist_date_from_ms(domain::now_ms()));
    auto named = (*db)->prepare_uncached("SELECT id FROM medicines WHERE deleted_at IS NULL AND active = 1 LIMIT 1000");
    std::vector<std::string> skip;
    while (named && named->step().value_or(false)) skip.push_back(named->text(0));
    for (const storage::RowId& id : bench::sellable_medicines(**db, today, 50, 3000)) {
      if (std::ranges::find(skip, id.text()) == skip.end()) counter_medicines.push_back(id);
    }
  }
  const app::Actor actor = bench::shop_owner(app);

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

  if (counter_medicines.empty()) std::printf("no medicine outside the list to sell: the counter's waits are not measured\n");
  Step plan, commit, undo;
  std::vector<double> floors;
  std::optional<app::ImportPlan> planned;
  {
    LockProbe probe(app);
    bench::CounterBills counter(app, actor, counter_medicines);
    for (int round = 0; round < rounds; ++round) {
      std::string failure;
      const auto failed = [&](const char* what, const app::AppError& e) {
        failure = fmt::format("{}: {}", what, e.message);
        return false;
      };
      std::optional<storage::RowId> import_id;
      const bool ok =
          measure(plan, probe, counter, [&] {
            auto done = app::import_plan(app, actor, {settings});
            if (!done) return failed("plan", done.error());
            planned = std::move(*done);
            return true;
          }) &&
          measure(commit, probe, counter, [&] {
            auto done = app::import_commit(app, actor, {settings, true});
            if (!done) return failed("commit", done.error());
            import_id = done->import_id;
            return true;
          }) &&
          measure(undo, probe, counter, [&] {
            auto done = app::undo_import(app, actor, {*import_id});
            return done ? true : failed("undo", done.error());
          });
      if (!ok) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
      }
      const auto floor_start = bench::Clock::now();
      if (!plan_floor(app)) return 1;
      floors.push_back(bench::ms_between(floor_start, bench::Clock::now()));
    }
    counter.stop();
    if (!counter.failure().empty()) {
      std::fprintf(stderr, "counter: %s\n", counter.failure().c_str());
      return 1;
    }
  }
  if (explain) {
    // The write connection's statements of one more commit and undo (the plan reads the whole
    // shop on a read connection, by design).
    storage::Db* writer = nullptr;
    {
      auto db = app::lock_db(app);
      if (!db) return 1;
      writer = &**db;
    }
    std::optional<storage::RowId> import_id;
    bench::print_plans(*writer, "commit", [&] {
      if (auto done = app::import_commit(app, actor, {settings, true})) import_id = done->import_id;
    });
    if (!import_id) return 1;
    bench::print_plans(*writer, "undo", [&] { (void)app::undo_import(app, actor, {*import_id}); });
  }
  std::vector<double> commit_floors;
  for (int round = 0; round < rounds; ++round) {
    const auto floor_start = bench::Clock::now();
    if (!commit_floor(app, *planned, round)) {
      std::fprintf(stderr, "commit floor failed\n");
      return 1;
    }
    commit_floors.push_back(bench::ms_between(floor_start, bench::Clock::now()));
  }
  // Each undo floor takes out one more commit, made untimed.
  std::vector<double> undo_floors, undo_checkpoints;
  for (int round = 0; round < rounds; ++round) {
    auto done = app::import_commit(app, actor, {settings, true});
    if (!done) {
      std::fprintf(stderr, "commit for the undo floor: %s\n", done.error().message.c_str());
      return 1;
    }
    const auto floor_start = bench::Clock::now();
    double checkpoint_ms = 0;
    if (!undo_floor(app, done->import_id, checkpoint_ms)) {
      std::fprintf(stderr, "undo floor failed\n");
      return 1;
    }
    undo_floors.push_back(bench::ms_between(floor_start, bench::Clock::now()));
    undo_checkpoints.push_back(checkpoint_ms);
  }
  std::printf("rows %d: %u new medicines, %u existing, %u batches, %u issues; %d rounds\n", kRows,
              planned->new_medicines, planned->existing_medicines, planned->batches, planned->issues_total, rounds);
  std::printf("file read and hashed (no lock): %.0f ms\n", read_ms);
  report("plan", plan);
  const auto plans = warm(plan.wall), bare = warm(floors);
  const double floor50 = bench::percentile(bare, 0.50), floor95 = bench::percentile(bare, 0.95);
  std::printf("        floor (its three reads, bare SQL) p50 %.0f ms, p95 %.0f ms; ratio p50 %.2f, p95 %.2f\n",
              floor50, floor95, floor50 > 0 ? bench::percentile(plans, 0.50) / floor50 : 0,
              floor95 > 0 ? bench::percentile(plans, 0.95) / floor95 : 0);
  report("commit", commit);
  {
    const auto commits = warm(commit.wall), bare_commits = warm(commit_floors);
    const double floor50 = bench::percentile(bare_commits, 0.50), floor95 = bench::percentile(bare_commits, 0.95);
    std::printf("        floor (the same rows by bare SQL, one transaction) p50 %.0f ms, p95 %.0f ms; "
                "ratio p50 %.2f, p95 %.2f\n",
                floor50, floor95, floor50 > 0 ? bench::percentile(commits, 0.50) / floor50 : 0,
                floor95 > 0 ? bench::percentile(commits, 0.95) / floor95 : 0);
  }
  report("undo", undo);
  {
    const auto undos = warm(undo.wall), bare_undos = warm(undo_floors);
    const double floor50 = bench::percentile(bare_undos, 0.50), floor95 = bench::percentile(bare_undos, 0.95);
    std::printf("        floor (the same rows read and taken out by bare SQL, one transaction) p50 %.0f ms, "
                "p95 %.0f ms; ratio p50 %.2f, p95 %.2f\n",
                floor50, floor95, floor50 > 0 ? bench::percentile(undos, 0.50) / floor50 : 0,
                floor95 > 0 ? bench::percentile(undos, 0.95) / floor95 : 0);
    const auto checkpoints = warm(undo_checkpoints);
    std::printf("        of which the checkpoint its commit sets off p50 %.0f ms, p95 %.0f ms\n",
                bench::percentile(checkpoints, 0.50), bench::percentile(checkpoints, 0.95));
  }
  shop.app.reset();
  std::filesystem::remove_all(folder);
  return 0;
}
