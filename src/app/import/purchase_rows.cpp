/*
 * Turns the table rows below a header line into purchase line values, dropping rows that are not
 * items. Column choices are checked by a separate function that the reader does not call, so a
 * caller has to run it first. A value cell that cannot be read adds a message to its own line and
 * the read goes on; only too many items or none at all refuse the whole file.
 */
#include "app/import/purchase_rows.hpp"

#include <array>

#include <fmt/core.h>

#include "app/import/column_lookup.hpp"
#include "app/import/text_fold.hpp"
#include "domain/unicode.hpp"

namespace rv::app {
namespace {

// Compares by prefix on the folded text, so a label with something after it still counts: "Grand
// Total:" matches "grandtotal".
bool is_total_row(std::string_view item) {
  const std::string folded = normalize_header_text(item);
  for (std::string_view total : {"total", "grandtotal", "subtotal", "nettotal", "billtotal"}) {
    if (folded.starts_with(total)) return true;
  }
  return false;
}

}  // namespace

AppResult<void> check_purchase_columns(const std::vector<ColumnMap>& columns) {
  // Tallies columns per field, indexed by the enum's value, so every ColumnField must stay below
  // 20.
  std::array<int, 20> uses{};
  for (const ColumnMap& map : columns) ++uses[static_cast<std::size_t>(map.field)];
  if (uses[static_cast<std::size_t>(ColumnField::Name)] == 0 ||
      uses[static_cast<std::size_t>(ColumnField::Qty)] == 0) {
    return std::unexpected(validation_error("Choose at least the item name and quantity columns"));
  }
  for (int count : uses) {
    if (count > 1) return std::unexpected(validation_error("Each field can come from one column only"));
  }
  return {};
}

AppResult<PurchaseFileRows> read_purchase_rows(const std::vector<SheetRow>& rows,
                                               std::uint32_t header_line,
                                               const std::vector<ColumnMap>& columns,
                                               DateOrder order) {
  const ColumnLookup lookup(columns);
  PurchaseFileRows out;
  for (const SheetRow& row : rows) {
    if (row.line <= header_line) continue;
    const auto cell = [&](ColumnField field) { return lookup.cell(row, field); };
    const auto item = cell(ColumnField::Name);
    const auto qty = cell(ColumnField::Qty);
    // Only an absent quantity skips the row; one that is present but unreadable, such as "two",
    // still becomes a line carrying a problem.
    if (!item || !qty || is_total_row(*item)) {
      ++out.skipped;
      continue;
    }
    // Tested after the skips and before the push, so totals never count and the 301st item is what
    // refuses the file.
    if (out.lines.size() == kMaxPurchaseFileLines) {
      return std::unexpected(validation_error(fmt::format(
          "That file has more than {} items — a bill this size is likely a stock list. Use "
          "Inventory → Import instead.",
          kMaxPurchaseFileLines)));
    }
    PurchaseFileRow line;
    line.line = row.line;
    line.item = std::string(*item);
    Problems& problems = line.problems;
    // These calls append to the same problems list, so their order is the order of the messages.
    line.qty = collect_cell_error(parse_whole_packs(*qty, "Quantity"), problems);
    if (auto text = cell(ColumnField::Free)) line.free = parse_free_packs(problems, *text);
    if (auto text = cell(ColumnField::Cost)) line.rate = parse_rate_cell(problems, *text);
    if (auto text = cell(ColumnField::Mrp)) line.mrp = parse_mrp_cell(problems, *text);
    if (auto text = cell(ColumnField::Discount)) line.discount_bp = parse_discount_cell(problems, *text);
    if (auto text = cell(ColumnField::Gst)) line.gst_bp = parse_gst_cell(problems, *text);
    if (auto text = cell(ColumnField::Expiry)) line.expiry = parse_expiry_cell(order, problems, *text);
    if (auto text = cell(ColumnField::Batch)) line.batch_no = upper_case_full(*text);
    if (auto text = cell(ColumnField::Manufacturer)) line.manufacturer = std::string(*text);
    if (auto text = cell(ColumnField::Barcode)) line.barcode = std::string(*text);
    out.lines.push_back(std::move(line));
  }
  if (out.lines.empty()) {
    return std::unexpected(validation_error(
        "No items found below the header line — check the item name and quantity columns"));
  }
  return out;
}

}  // namespace rv::app
