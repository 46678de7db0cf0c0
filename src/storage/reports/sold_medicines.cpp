// The medicine-wise sales and the margins of a range: the range's sold lines are walked once
// and summed per medicine here, where SQL would sort half a million lines of a year by medicine
// before summing them. The answers are those of grouping the lines by medicine: a medicine's
// name is taken from its first line (the bills by date and in the order they were saved, the
// lines in their order on the bill), for the medicine-wise sales its first line of the
// smallest maker; medicines that the report's order leaves tied come by id, the greatest
// first, as that grouping gave them.
#include <algorithm>
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "domain/money.hpp"
#include "domain/try.hpp"
#include "storage/reports/report_reads.hpp"
#include "storage/reports/sales_report_rows.hpp"
#include "storage/reports/text_keys.hpp"

namespace rv::storage {
namespace {

// A live line of a posted, live bill in the range, as the statement holds it: its texts are
// valid until the next row, so a year's lines are read without copying them.
struct SoldLine {
  std::string_view bill_date;
  std::int64_t bill_rowid = 0;
  std::int64_t position = 0;
  std::int64_t line_rowid = 0;
  std::string_view medicine_id;
  std::string_view name;
  std::string_view manufacturer;
  std::int64_t units = 0;
  std::int64_t returned_units = 0;
  std::int64_t total = 0;
  std::int64_t taxable = 0;
  std::optional<std::int64_t> cost;  // per pack
  std::int64_t pack_size = 1;
};

using Place = std::tuple<std::string_view, std::int64_t, std::int64_t, std::int64_t>;

// Where the line stands among the range's lines: its bill's date and place, then its own.
Place place_of(const SoldLine& line) { return {line.bill_date, line.bill_rowid, line.position, line.line_rowid}; }

constexpr auto kSoldLine = row::row_layout(
    row::col<row::TextView>("s.bill_date", &SoldLine::bill_date),
    row::col<row::I64>("s.rowid", &SoldLine::bill_rowid),
    row::col<row::I64>("l.position", &SoldLine::position),
    row::col<row::I64>("l.rowid", &SoldLine::line_rowid),
    row::col<row::TextView>("l.medicine_id", &SoldLine::medicine_id),
    row::col<row::TextView>("l.name", &SoldLine::name),
    row::col<row::TextView>("l.manufacturer", &SoldLine::manufacturer),
    row::col<row::I64>("l.units", &SoldLine::units),
    row::col<row::I64>("l.returned_units", &SoldLine::returned_units),
    row::col<row::I64>("l.total", &SoldLine::total),
    row::col<row::I64>("l.taxable", &SoldLine::taxable),
    row::col<row::OptI64>("l.cost", &SoldLine::cost),
    row::col<row::I64>("l.pack_size", &SoldLine::pack_size));

// The line a medicine's name and maker come from, kept.
struct NamingLine {
  std::string bill_date;
  std::int64_t bill_rowid = 0;
  std::int64_t position = 0;
  std::int64_t line_rowid = 0;
  std::string name;
  std::string manufacturer;

  Place place() const { return {bill_date, bill_rowid, position, line_rowid}; }
  void take(const SoldLine& line) {
    bill_date.assign(line.bill_date);
    bill_rowid = line.bill_rowid;
    position = line.position;
    line_rowid = line.line_rowid;
    name.assign(line.name);
    manufacturer.assign(line.manufacturer);
  }
};

// The medicines' figures, numbered by their ids in the order first met.
template <class Figures>
struct FiguresById {
  TextKeys ids;
  std::vector<Figures> figures;

  // The medicine's figures, and whether they are new.
  std::pair<Figures&, bool> of(std::string_view medicine_id) {
    const auto [number, fresh] = ids.insert(medicine_id);
    if (fresh) figures.emplace_back();
    return {figures[number], fresh};
  }

  // The (value, number) pairs by value, the greatest first, the same values by id, the greatest
  // first. The ids are compared only between equal values: they lie all over memory.
  void order(std::vector<std::pair<std::int64_t, std::size_t>>& by_value) const {
    std::ranges::sort(by_value, [this](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : ids.text(a.second) > ids.text(b.second);
    });
  }
};

// `amount * kept / whole`, cut towards zero, as SQL works it out for each line.
std::int64_t share(std::int64_t amount, std::int64_t kept, std::int64_t whole) {
  return static_cast<std::int64_t>(static_cast<domain::Int128>(amount) * kept / whole);
}

// Calls `take(line)` for each sold line of the range, bills by date.
template <class Take>
StorageResult<void> walk_sold_lines(Db& db, std::string_view from, std::string_view to, Take&& take) {
  static const std::string sql = fmt::format(
      "SELECT {}\n"
      "FROM sales s CROSS JOIN sale_lines l ON l.sale_id = s.id\n"
      "WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.status = 'posted' AND s.deleted_at IS NULL\n"
      "  AND l.deleted_at IS NULL",
      row::select_list(kSoldLine));
  return report_reads::for_each_report_row(db, sql, kSoldLine, take, from, to);
}

// The sums first: a line touches them, and the name only now and then.
struct ItemFigures {
  std::int64_t last_bill = -1;
  std::int64_t bills = 0;
  report_reads::Sum units, returned_units, value;
  NamingLine named;  // the line the name and the maker come from
};

struct MarginFigures {
  report_reads::Sum net_units, sale, cost;
  std::int64_t unknown_costs = 0;
  NamingLine named;
};

}  // namespace

StorageResult<std::vector<MedicineSales>> load_sales_by_medicine(Db& db, std::string_view from, std::string_view to) {
  FiguresById<ItemFigures> by_id;
  RV_TRY(walk_sold_lines(db, from, to, [&](const SoldLine& line) {
    auto [f, fresh] = by_id.of(line.medicine_id);
    // A bill's lines come together, so a medicine twice on one bill counts it once.
    if (f.last_bill != line.bill_rowid) {
      f.last_bill = line.bill_rowid;
      ++f.bills;
    }
    f.units.add(line.units);
    f.returned_units.add(line.returned_units);
    f.value.add(share(line.total, line.units - line.returned_units, line.units));
    const auto maker_first = line.manufacturer <=> std::string_view(f.named.manufacturer);
    if (fresh || maker_first < 0 || (maker_first == 0 && place_of(line) < f.named.place())) f.named.take(line);
  }));
  std::vector<std::pair<std::int64_t, std::size_t>> by_value;
  by_value.reserve(by_id.figures.size());
  for (std::size_t n = 0; n < by_id.figures.size(); ++n) {
    const ItemFigures& f = by_id.figures[n];
    if (f.units.overflowed() || f.returned_units.overflowed() || f.value.overflowed()) {
      return std::unexpected(report_reads::sum_overflow_error());
    }
    by_value.emplace_back(f.value.value(), n);
  }
  by_id.order(by_value);
  std::vector<MedicineSales> rows;
  rows.reserve(by_value.size());
  for (const auto& [value, n] : by_value) {
    ItemFigures& f = by_id.figures[n];
    rows.push_back({std::move(f.named.name), std::move(f.named.manufacturer), f.bills, f.units.value(),
                    f.returned_units.value(), value});
  }
  return rows;
}

StorageResult<std::vector<MedicineMargin>> load_margins(Db& db, std::string_view from, std::string_view to) {
  FiguresById<MarginFigures> by_id;
  RV_TRY(walk_sold_lines(db, from, to, [&](const SoldLine& line) {
    auto [f, fresh] = by_id.of(line.medicine_id);
    const std::int64_t kept = line.units - line.returned_units;
    f.net_units.add(kept);
    f.sale.add(share(line.taxable, kept, line.units));
    if (line.cost) {
      f.cost.add(share(*line.cost, kept, line.pack_size));
    } else {
      ++f.unknown_costs;
    }
    if (fresh || place_of(line) < f.named.place()) f.named.take(line);
  }));
  std::vector<std::pair<std::int64_t, std::size_t>> by_value;
  for (std::size_t n = 0; n < by_id.figures.size(); ++n) {
    const MarginFigures& f = by_id.figures[n];
    if (f.net_units.overflowed() || f.sale.overflowed() || f.cost.overflowed()) {
      return std::unexpected(report_reads::sum_overflow_error());
    }
    // Medicines that came back whole are left out.
    if (f.net_units.value() > 0) by_value.emplace_back(f.sale.value(), n);
  }
  by_id.order(by_value);
  std::vector<MedicineMargin> rows;
  rows.reserve(by_value.size());
  for (const auto& [sale, n] : by_value) {
    MarginFigures& f = by_id.figures[n];
    rows.push_back({std::move(f.named.name), f.net_units.value(), sale, f.cost.value(), f.unknown_costs});
  }
  return rows;
}

}  // namespace rv::storage
