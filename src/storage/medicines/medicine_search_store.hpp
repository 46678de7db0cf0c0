#pragma once
// The medicine search's statements: which medicines match, in what order, and which of them
// make the page; then the page's rows. The search (app/medicines/medicine_search) decides what
// is asked for (the text, the filter, the dates, the page); the conditions and the order are
// worked out here (with text, in medicine_text_search).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/enums.hpp"
#include "storage/medicines/medicine.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// The lists of the inventory screen: live, switched-on medicines (switched-off ones for
// Inactive) with little stock (at or under the reorder level), none, a batch with stock that
// expires in the window, or one already expired.
enum class MedicineStockFilter : std::uint8_t { All, Low, Out, Expiring, Expired, Inactive };

// What to find. With text: its barcode or SKU equals the text, or the full-text index finds
// its first `max_words` words; switched-off medicines match too, but for Low and Out, which
// keep switched-on ones, and Inactive, which keeps only switched-off ones. Without text: the
// filter's list.
struct MedicineSearch {
  std::string text;  // trimmed; empty: none
  int max_words = 8;
  MedicineStockFilter filter = MedicineStockFilter::All;
  std::optional<domain::Schedule> schedule;  // none: every schedule
  std::string today;    // "%Y-%m-%d"
  std::string horizon;  // the last day of the expiring window
  std::int64_t limit = 1;
  std::int64_t offset = 0;  // at most the largest one less a page
};

struct MedicineSearchPage {
  std::vector<Medicine> rows;  // the page, in order, with stock and prices as of `today`
  std::int64_t total = 0;      // every match, whatever the page
};

// Order with text: code hit, name-key prefix, active, in stock, full-text rank (none first),
// name ignoring case, row id; without: the name, or the nearest expiry first for Expiring and
// Expired, then the row id. Without text one statement finds, counts and orders the matches and answers one
// page of row ids (a stock filter without a schedule: from the stock kept beside the batches,
// see stock_filter_pages); with text the matches are gathered from indexes and only the groups
// the page reaches are ordered. A last statement reads the page's rows. A page past the end
// still answers the total.
StorageResult<MedicineSearchPage> search_medicine_page(Db& db, const MedicineSearch& search);

}  // namespace rv::storage
