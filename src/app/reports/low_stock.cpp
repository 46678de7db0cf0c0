// The low-stock report: the reorder list of every supplier as a report table, so the report
// and the reorder screen always agree.
#include "app/base/mapped.hpp"
#include "app/purchases/reorder_list.hpp"
#include "app/reports/report_builders.hpp"
#include "domain/try.hpp"

namespace rv::app {

AppResult<ReportResult> low_stock(storage::Db& db, const ReportContext& context) {
  RV_ASSIGN(std::vector<ReorderLine> lines, read_or_map(load_reorder_list(db, context.today, std::nullopt)));
  std::vector<ReportRow> rows;
  rows.reserve(lines.size());
  for (ReorderLine& line : lines) {
    rows.push_back({std::move(line.name), std::move(line.manufacturer), line.stock_units, line.reorder_units,
                    line.on_order, line.suggest_packs, std::move(line.last_supplier).value_or("")});
  }
  using enum ColumnKind;
  return report_result("low_stock",
                       {report_column("name", "Medicine", Text), report_column("maker", "Maker", Text),
                        untotalled("stock", "Units in stock", Int), untotalled("reorder", "Reorder at", Int),
                        untotalled("on_order", "Packs on order", Int), untotalled("suggest", "Suggested packs", Int),
                        report_column("supplier", "Last supplier", Text)},
                       std::move(rows));
}

}  // namespace rv::app
