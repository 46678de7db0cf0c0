// The counter beside the long operations: a second thread saves 5-line bills one after
// another (post_bill, each quoted first, untimed) while the main thread runs one long
// operation after another: reports over a year, the GSTR-1 of a quarter, the XLSX export of a
// year's sales register, a backup of the whole file (alone, and started while a year's report
// reads, as the automatic backup can), and the commit of a 20,000-row stock list. Per operation: its wall time, and the posts that ran meanwhile (p50, p95 and the
// longest, in ms). The floor is the same posts with nothing else running. Saving bills writes,
// so the benchmark runs on a copy of the shop, removed afterwards.
//
//   contention_bench [shop size options, see synthetic_shop.hpp]
//                    [--only=TEXT: only the operations whose name holds TEXT]
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/backup/backup_run.hpp"
#include "app/base/guards.hpp"
#include "app/import/stock_import.hpp"
#include "app/reports/gst_returns.hpp"
#include "app/reports/report_files.hpp"
#include "app/reports/report_runner.hpp"
#include "app/sales/bill_posting.hpp"
#include "app/sales/bill_quote.hpp"
#include "app/setup/first_run.hpp"
#include "app/settings/shop_settings.hpp"
#include "bench_support.hpp"
#include "domain/dates.hpp"
#include "storage/backup/backup_keys.hpp"
#include "storage/meta.hpp"
#include "stock_list_file.hpp"
#include "synthetic_shop.hpp"

namespace {

using namespace rv;
using namespace std::chrono_literals;

constexpr int kBillLines = 5;
constexpr std::size_t kUnitsEach = 30;

std::string days_before(const std::string& date, std::int64_t days) {
  return domain::format_date(*domain::civil_from_days(domain::days_from_civil(*domain::parse_date(date)) - days));
}

// Saves bills one after another on its own thread; keeps how long each save took.
class Counter {
 public:
  Counter(app::AppState& app, app::Actor actor, std::vector<storage::RowId> medicines)
      : app_(app), actor_(std::move(actor)), medicines_(std::move(medicines)) {}

  void start() {
    stop_ = false;
    {
      std::lock_guard lock(mutex_);
      samples_.clear();
    }
    thread_ = std::thread([this] { run(); });
  }
  // Stops and answers the saves' times since start().
  std::vector<double> stop() {
    stop_ = true;
    thread_.join();
    std::lock_guard lock(mutex_);
    return samples_;
  }
  const std::string& failure() const { return failure_; }

 private:
  void run() {
    while (!stop_) {
      // Round robin over medicines that hold at least kUnitsEach units: past that the shop
      // would run out, and a small shop on a quick machine gets there.
      if (next_ + kBillLines > medicines_.size() * kUnitsEach) return;
      app::BillInput in;
      in.request_id = storage::new_row_id();
      for (int i = 0; i < kBillLines; ++i) {
        in.lines.push_back({medicines_[next_++ % medicines_.size()], std::nullopt, 1, 0});
      }
      double ms = 0;
      // A stock list brought in between the quote and the save can change the batch a line
      // draws on, and so the total: the save then asks again, as the counter would.
      for (int attempt = 0;; ++attempt) {
        auto quote = app::quote_bill(app_, actor_, {in});
        if (!quote) {
          failure_ = "quote: " + quote.error().message;
          return;
        }
        in.payments = {{domain::PaymentMode::Cash, quote->totals.grand_total, ""}};
        in.expected_total = quote->totals.grand_total;
        const auto start = bench::Clock::now();
        auto posted = app::post_bill(app_, actor_, {in});
        ms = bench::ms_between(start, bench::Clock::now());
        if (posted) break;
        if (attempt == 1 || posted.error().kind != app::ErrorKind::Validation) {
          failure_ = "post: " + posted.error().message;
          return;
        }
      }
      {
        std::lock_guard lock(mutex_);
        samples_.push_back(ms);
      }
      std::this_thread::sleep_for(2ms);  // a cashier never saves back to back
    }
  }

  app::AppState& app_;
  const app::Actor actor_;
  const std::vector<storage::RowId> medicines_;
  std::size_t next_ = 0;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::vector<double> samples_;
  std::string failure_;
  std::thread thread_;
};

struct Operation {
  std::string name;
  std::function<std::string()> run;  // "" when it succeeded, else what failed
};

void print_row(const std::string& name, double wall_ms, const std::vector<double>& posts, double alone_p95) {
  const double longest = posts.empty() ? 0 : *std::ranges::max_element(posts);
  std::printf("%-26s %9.0f ms  posts %4zu  p50 %7.1f  p95 %7.1f  longest %7.1f ms  (p95 / alone p95 %.1f)\n",
              name.c_str(), wall_ms, posts.size(), bench::percentile(posts, 0.50), bench::percentile(posts, 0.95),
              longest, alone_p95 > 0 ? bench::percentile(posts, 0.95) / alone_p95 : 0);
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ShopSize size = bench::take_shop_size(argc, argv);
  std::string only_operations;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--only=")) only_operations = arg.substr(7);
  }
  const auto scratch = bench::scratch_folder("contention");
  // The files written go outside the program's data folder, as the program asks.
  const auto out = bench::scratch_folder("contention-files");
  std::filesystem::create_directories(out);
  auto shop = bench::open_synthetic_shop_copy(scratch, size);
  app::AppState& app = *shop.app;
  const app::Actor actor = bench::shop_owner(app);
  const std::string today = domain::format_date(domain::ist_date_from_ms(domain::now_ms()));
  const std::string year_from = days_before(today, 364);
  // The GSTR-1 asks for one month or quarter from its first day: the last whole quarter.
  const domain::Date now = *domain::parse_date(today);
  const int quarter_month = ((static_cast<int>(now.month) - 1) / 3) * 3 + 1;
  const int last_month = quarter_month == 1 ? 10 : quarter_month - 3;
  const int last_year = quarter_month == 1 ? static_cast<int>(now.year) - 1 : static_cast<int>(now.year);
  const std::string quarter_from = fmt::format("{:04}-{:02}-01", last_year, last_month);
  const std::string quarter_to = days_before(fmt::format("{:04}-{:02}-01", static_cast<int>(now.year), quarter_month), 1);

  std::vector<storage::RowId> medicines;
  std::string stock_list;
  {
    auto db = app::lock_db(app);
    if (!db) return 1;
    bench::save_counter_settings(**db);
    auto keys = storage::create_backup_keys("backup password 1", storage::Kdf{8, 1, 1});
    if (!keys || !app::save_backup_keys(**db, keys->keys)) return 1;
    auto settings = app::shop_settings_defaults();
    if (auto saved = storage::meta_get(**db, app::kSettingsMetaKey); saved && *saved) {
      if (auto parsed = app::parse_shop_settings(**saved)) settings = *parsed;
    }
    settings.gst_mode = app::GstMode::Regular;
    settings.gstin = "32ABCDE1234F1Z5";
    if (!app::save_shop_settings(**db, settings)) return 1;
    medicines = bench::sellable_medicines(**db, today, kUnitsEach, 4000);
    stock_list = bench::write_stock_list(scratch / "stock.csv", **db);
  }
  if (medicines.size() < kBillLines) {
    std::fprintf(stderr, "the shop has too few medicines in stock\n");
    return 1;
  }
  auto preview = app::import_preview(app, actor, {stock_list, std::nullopt, std::nullopt});
  if (!preview) {
    std::fprintf(stderr, "preview: %s\n", preview.error().message.c_str());
    return 1;
  }
  const app::ImportSettings import{stock_list, preview->table.file_sha256, std::nullopt, preview->table.header_line,
                                   preview->columns, app::DateOrder::Mdy, true, false, std::nullopt, "", "bench"};

  const auto report = [&](std::string key, app::ReportParams params) {
    return [&app, &actor, key, params] {
      auto r = app::run_report_table(app, actor, key, params);
      return r ? std::string() : r.error().message;
    };
  };
  const std::vector<Operation> operations = {
      {"sales_register, a year", report("sales_register", {year_from, today, {}, 0})},
      {"sales_by_item, a year", report("sales_by_item", {year_from, today, {}, 0})},
      {"khata_dues", report("khata_dues", {})},
      {"slow_movers, 365 days", report("slow_movers", {"", "", {}, 365})},
      {"near_expiry, 365 days", report("near_expiry", {"", "", {}, 365})},
      {"stock_value", report("stock_value", {})},
      {"GSTR-1 json, a quarter",
       [&] {
         std::filesystem::remove(out / "gstr1.json");
         auto r = app::gst_return_json(app, actor, {app::GstReturnKind::Gstr1, quarter_from, quarter_to,
                                                    (out / "gstr1.json").string()});
         return r ? std::string() : r.error().message;
       }},
      {"XLSX sales register, year",
       [&] {
         std::filesystem::remove(out / "register.xlsx");
         auto r = app::export_report(app, actor, {"sales_register", {year_from, today, {}, 0},
                                                  (out / "register.xlsx").string()});
         return r ? std::string() : r.error().message;
       }},
      {"backup, the whole file",
       [&] {
         auto r = app::make_backup(app, std::nullopt, std::nullopt, app::BackupKind::Manual);
         return r ? std::string() : r.error().message;
       }},
      // The report's read transaction is open when the backup starts: nothing of the backup may
      // wait for it while the counter's bills wait for the backup.
      {"backup during a year report",
       [&] {
         std::string report_problem;
         std::thread reading([&] {
           auto r = app::run_report_table(app, actor, "sales_register", {year_from, today, {}, 0});
           if (!r) report_problem = "report: " + r.error().message;
         });
         std::this_thread::sleep_for(200ms);
         auto r = app::make_backup(app, std::nullopt, std::nullopt, app::BackupKind::Manual);
         reading.join();
         return r ? report_problem : r.error().message;
       }},
      // Not undone afterwards: the counter has sold from its batches by then.
      {"stock list commit, 20k",
       [&] {
         auto r = app::import_commit(app, actor, {import, true});
         return r ? std::string() : r.error().message;
       }},
  };

  Counter counter(app, actor, medicines);
  int failed = 0;
  counter.start();
  std::this_thread::sleep_for(3s);
  const std::vector<double> alone = counter.stop();
  if (!counter.failure().empty()) {
    std::fprintf(stderr, "%s\n", counter.failure().c_str());
    return 1;
  }
  const double alone_p95 = bench::percentile(alone, 0.95);
  std::printf("5-line post_bill, each operation beside a loop of saves\n");
  print_row("posts alone (floor), 3 s", 3000, alone, alone_p95);
  for (const Operation& op : operations) {
    if (!op.name.contains(only_operations)) continue;
    counter.start();
    std::this_thread::sleep_for(100ms);
    const auto start = bench::Clock::now();
    const std::string problem = op.run();
    const double wall = bench::ms_between(start, bench::Clock::now());
    std::this_thread::sleep_for(100ms);
    const std::vector<double> posts = counter.stop();
    if (!problem.empty() || !counter.failure().empty()) {
      std::fprintf(stderr, "%s: %s%s\n", op.name.c_str(), problem.c_str(), counter.failure().c_str());
      ++failed;
      continue;
    }
    print_row(op.name, wall, posts, alone_p95);
  }
  shop.app.reset();
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  std::filesystem::remove_all(out, ignored);
  return failed == 0 ? 0 : 1;
}
