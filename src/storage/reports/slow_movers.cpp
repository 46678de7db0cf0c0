// The slow movers: the medicines sold since the cut-off are gathered once from the lines'
// index, the stock on hand is walked once medicine by medicine, and only for the medicines
// left (in stock, not sold) are the name, the rack and the last sale looked up. The sets are
// kept here: built by SQL from half a million lines of a year, they cost more than all the
// rest. The rows are those of grouping the stock by medicine in SQL: by value at MRP, the
// greatest first, medicines of the same value in the order of their ids.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "domain/money.hpp"
#include "domain/try.hpp"
#include "storage/reports/report_reads.hpp"
#include "storage/reports/stock_report_rows.hpp"
#include "storage/reports/text_keys.hpp"

namespace rv::storage {
namespace {

// Texts as the statement holds them, valid until its next row.
struct SoldMedicine {
  std::string_view medicine_id;
};

// Over the lines l of posted bills s since the cut-off, removed or not.
constexpr auto kSoldMedicine =
    row::row_layout(row::col<row::TextView>("l.medicine_id", &SoldMedicine::medicine_id));

// A live batch holding stock.
struct HeldBatch {
  std::string_view medicine_id;
  std::int64_t units = 0;
  std::int64_t mrp = 0;  // per pack
};

constexpr auto kHeldBatch = row::row_layout(row::col<row::TextView>("b.medicine_id", &HeldBatch::medicine_id),
                                            row::col<row::I64>("b.qty_units", &HeldBatch::units),
                                            row::col<row::I64>("b.mrp_paise", &HeldBatch::mrp));

// A medicine in stock that was not sold: the units and MRP of its batches.
struct SlowMedicine {
  std::string id;
  std::vector<std::pair<std::int64_t, std::int64_t>> batches;
};

// The medicine's own row and its last sale on a posted bill, of any date.
struct SlowDetails {
  std::string name;
  std::string rack;
  std::int64_t pack_size = 1;
  std::optional<std::string> last_sold;
};

constexpr auto kSlowDetails = row::row_layout(
    row::col<row::Text>("m.name", &SlowDetails::name), row::col<row::Text>("m.rack", &SlowDetails::rack),
    row::col<row::I64>("m.pack_size", &SlowDetails::pack_size),
    row::col<row::OptText>("(SELECT max(s.bill_date) FROM sale_lines l CROSS JOIN sales s ON s.id = l.sale_id\n"
                           "   WHERE l.medicine_id = m.id AND s.status = 'posted')",
                           &SlowDetails::last_sold));

}  // namespace

StorageResult<std::vector<SlowMoverRow>> load_slow_movers(Db& db, std::string_view cut_off) {
  // Bills first, then their lines: the date drives the walk.
  static const std::string sold_sql = fmt::format(
      "SELECT {} FROM sales s CROSS JOIN sale_lines l ON l.sale_id = s.id\n"
      "WHERE s.bill_date >= ?1 AND s.status = 'posted'",
      row::select_list(kSoldMedicine));
  TextKeys sold;
  RV_TRY(report_reads::for_each_report_row(
      db, sold_sql, kSoldMedicine, [&](const SoldMedicine& line) { sold.insert(line.medicine_id); }, cut_off));

  static const std::string held_sql = fmt::format(
      "SELECT {} FROM batches b WHERE b.deleted_at IS NULL AND b.qty_units > 0 ORDER BY b.medicine_id",
      row::select_list(kHeldBatch));
  std::vector<SlowMedicine> slow;
  RV_TRY(report_reads::for_each_report_row(db, held_sql, kHeldBatch, [&](const HeldBatch& batch) {
    if (sold.contains(batch.medicine_id)) return;
    if (slow.empty() || slow.back().id != batch.medicine_id) slow.push_back({std::string(batch.medicine_id), {}});
    slow.back().batches.emplace_back(batch.units, batch.mrp);
  }));

  static const std::string details_sql =
      fmt::format("SELECT {} FROM medicines m WHERE m.id = ?1", row::select_list(kSlowDetails));
  RV_ASSIGN(auto details, db.prepare_uncached(details_sql));
  std::vector<SlowMoverRow> rows;
  rows.reserve(slow.size());
  for (const SlowMedicine& medicine : slow) {
    details.reset();
    details.bind_all(medicine.id);
    RV_ASSIGN(auto found, next_row(details, row::row_reader(kSlowDetails)));
    // A batch of a medicine that has no row is no medicine's stock.
    if (!found) continue;
    SlowMoverRow row{std::move(found->name), std::move(found->rack), 0, 0, std::move(found->last_sold)};
    report_reads::Sum units, mrp;
    for (const auto& [batch_units, batch_mrp] : medicine.batches) {
      units.add(batch_units);
      mrp.add(static_cast<std::int64_t>(static_cast<domain::Int128>(batch_units) * batch_mrp / found->pack_size));
    }
    if (units.overflowed() || mrp.overflowed()) return std::unexpected(report_reads::sum_overflow_error());
    row.units = units.value();
    row.mrp = mrp.value();
    rows.push_back(std::move(row));
  }
  std::ranges::stable_sort(rows, std::greater{}, &SlowMoverRow::mrp);
  return rows;
}

}  // namespace rv::storage
