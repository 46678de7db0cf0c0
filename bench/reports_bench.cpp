// The reports on the synthetic shop (1,000,000 posted bill lines over two years by default):
// a month of the sales register, medicine-wise sales and margin, the stock value, the slow
// movers over 90 days, the low stock, and the busy medicine's stock ledger over three years. Each runs
// through the runner, interleaved with its floor (the bare SQL of the same rows, stepped to
// the end), and reports p50/p95 of both in milliseconds, their ratios, the rows and the size
// of the JSON answer. BM_QuoteWhileReporting times quote_bill while another thread runs the
// month's sales register without pause: the p95 there is what the counter waits at worst.
// BM_Gstr1Quarter builds the GSTR-1 document of the last 91 days (the lock's whole hold).
// Reports only read, but quoting needs the shop's settings, so the run is on a copy.
// With --year, every report of the catalogue instead runs over the last 365 days (365 days for
// those that take days, as on today for the rest) through build_report on a read connection,
// the GST ones under the registration that allows them, and reports p50/p95, the processor
// time of each ("cpu_") and rows; the heavier ones also against their floor (the bare rows of
// the year, or the stock on hand), and the year's sales register written as an Excel file (the
// workbook's own part as "workbook_", against the writer's own floor). That run only reads, on
// the shop with its buying side (made once, shared), so that the purchase and GST reports have
// rows.
//
//   reports_bench [shop size options, see synthetic_shop.hpp] [buying side options] [--runs=N]
//                 [--explain] [--year] [benchmark options]
#include <benchmark/benchmark.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <xlsxwriter.h>

#include "app/base/guards.hpp"
#include "app/base/read_connection.hpp"
#include "app/reports/gst_returns.hpp"
#include "app/reports/report_files.hpp"
#include "app/reports/report_catalogue.hpp"
#include "app/reports/report_runner.hpp"
#include "app/sales/bill_quote.hpp"
#include "app/settings/shop_settings.hpp"
#include "bench_support.hpp"
#include "domain/dates.hpp"
#include "synthetic_shop.hpp"

namespace {

using namespace rv;
using bench::Clock;

struct ReportsBench {
  bench::OpenedShop shop;
  app::Actor actor;
  std::string today;
  std::string month_from;  // 30 days before today
  std::string years_from;  // 1,098 days before today
  std::vector<storage::RowId> quote_medicines;
  std::int64_t runs = 20;
};

ReportsBench* g = nullptr;

std::string days_before(const std::string& date, std::int64_t days) {
  return domain::format_date(*domain::civil_from_days(domain::days_from_civil(*domain::parse_date(date)) - days));
}

// This thread's processor time in ms: on a shared, busy machine the wall time of a call is
// mostly its wait for a processor, and this is what the call itself costs.
double thread_cpu_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

template <class F>
void with_db(F&& work) {
  auto db = app::lock_db(*g->shop.app);
  if (!db) throw std::runtime_error("lock failed");
  work(**db);
  app::unlock_db(std::move(*db));
}

// Steps the statement's rows to the end on a read connection, as the reports run.
bool floor_rows(std::string_view sql, const std::vector<std::string>& args) {
  auto db = app::read_db(*g->shop.app);
  if (!db) return false;
  auto stmt = (*db)->prepare_uncached(sql);
  if (!stmt) return false;
  for (std::size_t i = 0; i < args.size(); ++i) stmt->bind(static_cast<int>(i + 1), std::string_view(args[i]));
  std::int64_t n = 0;
  while (true) {
    auto more = stmt->step();
    if (!more) return false;
    if (!*more) break;
    ++n;
  }
  benchmark::DoNotOptimize(n);
  return true;
}

struct Case {
  const char* key;
  app::ReportParams params;
  const char* floor_sql;
  std::vector<std::string> floor_args;
};

std::vector<Case> cases() {
  const std::string busy = g->shop.facts.busy_medicine_id;
  const std::string from_ms = std::to_string(app::ist_midnight_ms(g->years_from));
  const std::string to_ms = std::to_string(app::ist_midnight_ms(app::day_after(g->today)));
  constexpr const char* kMonthLines =
      "SELECT l.medicine_id, l.name, l.manufacturer, l.units, l.returned_units, l.total, l.taxable, l.cost, "
      "l.pack_size FROM sales s JOIN sale_lines l ON l.sale_id = s.id WHERE s.bill_date BETWEEN ?1 AND ?2 "
      "AND s.status = 'posted'";
  return {
      {"sales_register", {g->month_from, g->today, {}, 0},
       "SELECT id, bill_no, bill_date, customer_name, patient_name, customer_gstin, taxable, cgst, sgst, igst, "
       "grand_total, paid, credit, status FROM sales WHERE bill_date BETWEEN ?1 AND ?2",
       {g->month_from, g->today}},
      {"sales_by_item", {g->month_from, g->today, {}, 0}, kMonthLines, {g->month_from, g->today}},
      {"margin", {g->month_from, g->today, {}, 0}, kMonthLines, {g->month_from, g->today}},
      {"stock_value", {},
       "SELECT m.name, m.rack, b.qty_units, b.mrp_paise, b.cost_paise, m.pack_size FROM batches b "
       "JOIN medicines m ON m.id = b.medicine_id WHERE b.qty_units > 0",
       {}},
      {"slow_movers", {"", "", {}, 90},
       "SELECT m.name, m.rack, b.qty_units, b.mrp_paise, m.pack_size FROM batches b "
       "JOIN medicines m ON m.id = b.medicine_id WHERE b.qty_units > 0",
       {}},
      {"low_stock", {},
       "SELECT m.id, m.name, m.manufacturer, m.pack_size, m.reorder_units, (SELECT sum(b.qty_units) FROM batches b "
       "WHERE b.medicine_id = m.id AND b.deleted_at IS NULL AND b.expiry >= ?1) FROM medicines m "
       "WHERE m.deleted_at IS NULL AND m.active = 1 AND m.reorder_units > 0",
       {g->today}},
      {"stock_ledger", {g->years_from, g->today, *storage::parse_row_id(busy), 0},
       "SELECT s.created_at, s.kind, b.batch_no, s.qty_units, s.reason FROM stock_moves s "
       "JOIN batches b ON b.id = s.batch_id WHERE s.medicine_id = ?1 AND s.created_at >= ?2 AND s.created_at < ?3 "
       "ORDER BY s.created_at",
       {busy, from_ms, to_ms}},
  };
}

app::ReportResult run(const Case& c) {
  auto r = app::run_report_table(*g->shop.app, g->actor, c.key, c.params);
  if (!r) throw std::runtime_error(fmt::format("{}: {}", c.key, r.error().message));
  return std::move(*r);
}

void BM_Report(benchmark::State& state, Case c) {
  std::size_t rows = 0, bytes = 0;
  bench::time_against_floor(
      state,
      [&] {
        app::ReportResult r = run(c);
        rows = r.rows.size();
        std::string json;
        app::wire::write_result(json, r);
        bytes = json.size();
        return true;
      },
      [&] { return floor_rows(c.floor_sql, c.floor_args); });
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["answer_kb"] = static_cast<double>(bytes) / 1024.0;
}

// The GSTR-1 document of the last quarter, built under the lock as the command builds it; the
// floor steps the quarter's bill lines and returns.
void BM_Gstr1Quarter(benchmark::State& state) {
  const std::string from = days_before(g->today, 91);
  std::size_t bytes = 0;
  bench::time_against_floor(
      state,
      [&] {
        bool ok = false;
        with_db([&](storage::Db& db) {
          auto doc = app::build_gstr1_json(db, from, g->today, "32AAAAA0000A1Z5", "32", "122026");
          ok = doc.has_value();
          if (ok) bytes = doc->dump(2).size();
        });
        return ok;
      },
      [&] {
        return floor_rows("SELECT l.gst_bp, l.hsn, l.name, l.units, l.total, l.taxable, l.igst, l.cgst, l.sgst, "
                          "s.customer_gstin, s.customer_state, s.supply, s.grand_total FROM sales s JOIN sale_lines l "
                          "ON l.sale_id = s.id WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.status = 'posted'",
                          {from, g->today});
      });
  state.counters["file_kb"] = static_cast<double>(bytes) / 1024.0;
}

// The last 365 days, 365 days, and the busy medicine.
app::ReportParams year_params() {
  return {days_before(g->today, 364), g->today, *storage::parse_row_id(g->shop.facts.busy_medicine_id), 365};
}

struct YearFloor {
  std::string_view key;
  const char* sql;
  bool takes_range;  // ?1 and ?2 are the year's first and last day; else none
};

// The rows a report over the year cannot do without, for the heavier reports: the year's bills,
// their lines (with the returns' lines for the GST tables), the stock on hand, the khata.
constexpr const char* kYearBills =
    "SELECT id, bill_no, bill_date, customer_name, patient_name, customer_gstin, taxable, cgst, sgst, igst, "
    "grand_total, paid, credit, status FROM sales WHERE bill_date BETWEEN ?1 AND ?2";
constexpr const char* kYearLines =
    "SELECT l.medicine_id, l.name, l.manufacturer, l.units, l.returned_units, l.total, l.taxable, l.cost, "
    "l.pack_size FROM sales s JOIN sale_lines l ON l.sale_id = s.id WHERE s.bill_date BETWEEN ?1 AND ?2 "
    "AND s.status = 'posted'";
constexpr const char* kYearOutward =
    "SELECT l.gst_bp, l.hsn, l.name, l.units, l.total, l.taxable, l.igst, l.cgst, l.sgst, s.customer_gstin, "
    "s.customer_state, s.supply, s.grand_total FROM sales s JOIN sale_lines l ON l.sale_id = s.id "
    "WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.status = 'posted'";
constexpr const char* kStockOnHand =
    "SELECT m.name, m.rack, b.qty_units, b.mrp_paise, b.cost_paise, m.pack_size, b.expiry FROM batches b "
    "JOIN medicines m ON m.id = b.medicine_id WHERE b.qty_units > 0";

constexpr YearFloor kYearFloors[] = {
    {"sales_register", kYearBills, true},
    {"sales_by_day", kYearBills, true},
    {"sales_by_item", kYearLines, true},
    {"margin", kYearLines, true},
    {"sales_by_customer", kYearBills, true},
    {"sales_by_user", kYearBills, true},
    {"payment_mix", "SELECT p.mode, p.amount FROM sales s JOIN sale_payments p ON p.sale_id = s.id "
                    "WHERE s.bill_date BETWEEN ?1 AND ?2",
     true},
    {"khata_dues", "SELECT customer_id, amount, kind, entry_date FROM khata", false},
    {"stock_value", kStockOnHand, false},
    {"near_expiry", kStockOnHand, false},
    {"slow_movers", kStockOnHand, false},
    {"gstr1_b2cs", kYearOutward, true},
    {"gstr1_hsn", kYearOutward, true},
    {"gstr3b", kYearOutward, true},
};

const YearFloor* year_floor(std::string_view key) {
  for (const YearFloor& floor : kYearFloors) {
    if (floor.key == key) return &floor;
  }
  return nullptr;
}

// One report of the catalogue over the last year (`days` for those that take days), built as
// the runner builds it; against its floor where it has one.
void BM_YearReport(benchmark::State& state, std::string key, std::int64_t days) {
  app::ReportParams params = year_params();
  params.days = days;
  app::ShopSettings settings;
  settings.gst_mode = key == "cmp08" ? app::GstMode::Composition : app::GstMode::Regular;
  std::size_t rows = 0;
  std::vector<double> cpu;
  const auto build = [&] {
    const double cpu_start = thread_cpu_ms();
    auto db = app::read_db(*g->shop.app);
    if (!db) return false;
    auto built = app::build_report(**db, key, params, settings, g->actor, g->today);
    app::end_read(std::move(*db));
    if (!built) return false;
    rows = built->rows.size();
    std::string json;
    app::wire::write_result(json, *built);
    cpu.push_back(thread_cpu_ms() - cpu_start);
    return true;
  };
  if (const YearFloor* floor = year_floor(key)) {
    const std::vector<std::string> args =
        floor->takes_range ? std::vector<std::string>{params.from, params.to} : std::vector<std::string>{};
    std::vector<double> floor_cpu;
    bench::time_against_floor(state, build, [&] {
      const double cpu_start = thread_cpu_ms();
      const bool ok = floor_rows(floor->sql, args);
      floor_cpu.push_back(thread_cpu_ms() - cpu_start);
      return ok;
    });
    bench::report_percentiles(state, floor_cpu, "floor_cpu_");
  } else {
    bench::time_calls(state, build);
  }
  bench::report_percentiles(state, cpu, "cpu_");
  state.counters["rows"] = static_cast<double>(rows);
}

// The workbook writer's own floor: the report's cells written straight into a constant-memory
// workbook in a temporary file (no headings, no formula guard, one number format).
bool library_workbook(const app::ReportResult& report) {
  const std::string path = (std::filesystem::temp_directory_path() / "rivano-reports-bench-floor.xlsx").string();
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
  if (!workbook) return false;
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Sheet");
  lxw_format* money = workbook_add_format(workbook);
  format_set_num_format(money, "#,##0.00");
  lxw_row_t at = 0;
  for (const app::ReportRow& row : report.rows) {
    for (std::size_t c = 1; c < row.size(); ++c) {
      const auto col = static_cast<lxw_col_t>(c - 1);
      if (const auto* text = std::get_if<std::string>(&row[c])) {
        worksheet_write_string(sheet, at, col, text->c_str(), nullptr);
      } else if (const auto* number = std::get_if<std::int64_t>(&row[c])) {
        worksheet_write_number(sheet, at, col, static_cast<double>(*number) / 100.0, money);
      }
    }
    ++at;
  }
  const bool ok = workbook_close(workbook) == LXW_NO_ERROR;
  std::filesystem::remove(path);
  return ok;
}

// The year's sales register as the Excel file an export writes (without saving it), against
// the bare bills of the year; the workbook's part also against the writer's own floor.
void BM_YearSalesRegisterXlsx(benchmark::State& state) {
  const app::ReportParams params = year_params();
  app::ShopSettings settings;
  std::size_t bytes = 0;
  std::vector<double> workbooks, library_floors, workbook_cpu, library_floor_cpu;
  bench::time_against_floor(
      state,
      [&] {
        auto db = app::read_db(*g->shop.app);
        if (!db) return false;
        auto built = app::build_report(**db, "sales_register", params, settings, g->actor, g->today);
        app::end_read(std::move(*db));
        if (!built) return false;
        const auto started = Clock::now();
        double cpu_start = thread_cpu_ms();
        auto file = app::report_xlsx(*built, "Bench Pharmacy");
        workbooks.push_back(bench::ms_between(started, Clock::now()));
        workbook_cpu.push_back(thread_cpu_ms() - cpu_start);
        if (!file) return false;
        bytes = file->size();
        const auto floor_started = Clock::now();
        cpu_start = thread_cpu_ms();
        if (!library_workbook(*built)) return false;
        library_floors.push_back(bench::ms_between(floor_started, Clock::now()));
        library_floor_cpu.push_back(thread_cpu_ms() - cpu_start);
        return true;
      },
      [&] { return floor_rows(kYearBills, {params.from, params.to}); });
  bench::report_percentiles(state, workbooks, "workbook_");
  bench::report_percentiles(state, library_floors, "workbook_floor_");
  bench::report_percentiles(state, workbook_cpu, "workbook_cpu_");
  bench::report_percentiles(state, library_floor_cpu, "workbook_floor_cpu_");
  state.counters["file_kb"] = static_cast<double>(bytes) / 1024.0;
}

app::BillInput quote_input(std::int64_t n) {
  app::BillInput in;
  in.request_id = storage::new_row_id();
  for (std::int64_t i = 0; i < 5; ++i) {
    const auto& m = g->quote_medicines[static_cast<std::size_t>(n * 5 + i) % g->quote_medicines.size()];
    in.lines.push_back({m, std::nullopt, 1, 0});
  }
  return in;
}

void BM_QuoteWhileReporting(benchmark::State& state) {
  const bool reporting = state.range(0) != 0;
  std::atomic<bool> stop = false;
  std::atomic<std::int64_t> reports = 0;
  std::thread reporter;
  if (reporting) {
    reporter = std::thread([&] {
      const Case month = cases().front();
      while (!stop) {
        run(month);
        ++reports;
      }
    });
  }
  std::vector<double> samples;
  std::int64_t n = 0;
  for (auto _ : state) {
    const auto in = quote_input(n++);
    const auto start = Clock::now();
    auto q = app::quote_bill(*g->shop.app, g->actor, {in});
    samples.push_back(bench::ms_between(start, Clock::now()));
    if (!q) {
      state.SkipWithError(q.error().message.c_str());
      break;
    }
    // A person types between two quotes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stop = true;
  if (reporter.joinable()) reporter.join();
  bench::report_percentiles(state, samples);
  state.counters["reports_run"] = static_cast<double>(reports);
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ShopSize size = bench::take_shop_size(argc, argv);
  const bench::BuyingSize buying = bench::take_buying_size(argc, argv);
  const bool explain = bench::take_flag(argc, argv, "--explain");
  const bool year = bench::take_flag(argc, argv, "--year");
  const std::int64_t runs = bench::take_count(argc, argv, "--runs=", 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const auto scratch = bench::scratch_folder("reports");
  ReportsBench b{year ? bench::open_buying_shop(size, buying) : bench::open_synthetic_shop_copy(scratch, size),
                 {}, {}, {}, {}, {}, runs};
  b.actor = bench::shop_owner(*b.shop.app);
  b.today = domain::format_date(domain::ist_date_from_ms(domain::now_ms()));
  b.month_from = days_before(b.today, 30);
  b.years_from = days_before(b.today, app::kMaxReportRangeDays);
  g = &b;
  with_db([&](storage::Db& db) {
    if (!year) {
      bench::save_counter_settings(db);
      b.quote_medicines = bench::sellable_medicines(db, b.today, 20, 2000);
    }
    std::fprintf(stderr, "bills: %lld, lines: %lld\n",
                 static_cast<long long>(db.query_int("SELECT count(*) FROM sales").value_or(-1)),
                 static_cast<long long>(db.query_int("SELECT count(*) FROM sale_lines").value_or(-1)));
  });
  if (explain) {
    std::vector<std::pair<std::string, app::ReportParams>> explained;
    if (year) {
      for (const app::CatalogueEntry& entry : app::report_catalogue()) {
        explained.emplace_back(entry.key, year_params());
      }
    } else {
      for (const Case& c : cases()) explained.emplace_back(c.key, c.params);
      // Timed elsewhere or not at all, but their plans matter as the shop grows.
      for (const char* key : {"write_offs", "x_register", "h1_register"}) {
        explained.emplace_back(key, app::ReportParams{b.month_from, b.today, {}, 0});
      }
    }
    for (const auto& [key, params] : explained) {
      with_db([&](storage::Db& db) {
        bench::print_plans(db, key, [&] {
          app::ShopSettings settings;
          settings.gst_mode = key == "cmp08" ? app::GstMode::Composition : app::GstMode::Regular;
          (void)app::build_report(db, key, params, settings, b.actor, b.today);
        });
      });
    }
  }

  for (const app::CatalogueEntry& entry : year ? app::report_catalogue() : std::span<const app::CatalogueEntry>{}) {
    benchmark::RegisterBenchmark(fmt::format("BM_YearReport/{}", entry.key).c_str(), BM_YearReport,
                                 std::string(entry.key), std::int64_t{365})
        ->Iterations(runs)
        ->Unit(benchmark::kMillisecond);
  }
  // The slow movers over the shorter spans a shop also asks for.
  for (const std::int64_t days : year ? std::vector<std::int64_t>{30, 90} : std::vector<std::int64_t>{}) {
    benchmark::RegisterBenchmark(fmt::format("BM_YearReport/slow_movers_{}_days", days).c_str(), BM_YearReport,
                                 std::string("slow_movers"), days)
        ->Iterations(runs)
        ->Unit(benchmark::kMillisecond);
  }
  for (Case& c : year ? std::vector<Case>{} : cases()) {
    benchmark::RegisterBenchmark(fmt::format("BM_Report/{}", c.key).c_str(), BM_Report, c)
        ->Iterations(runs)
        ->Unit(benchmark::kMillisecond);
  }
  if (year) {
    benchmark::RegisterBenchmark("BM_YearSalesRegisterXlsx", BM_YearSalesRegisterXlsx)
        ->Iterations(runs)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_Gstr1Quarter", BM_Gstr1Quarter)->Iterations(runs)->Unit(benchmark::kMillisecond);
  if (!year) {
    benchmark::RegisterBenchmark("BM_QuoteWhileReporting", BM_QuoteWhileReporting)
        ->Arg(0)
        ->Arg(1)
        ->Iterations(runs * 5)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g = nullptr;
  b.shop = {};
  if (!year) {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
  }
  return 0;
}
