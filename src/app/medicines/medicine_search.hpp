#pragma once
// The one medicine search of the whole front end (the counter, the item pickers, the
// inventory list), and the stock summary at the head of the inventory screen. Both read
// under one hold of the database lock; neither writes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/wire/wire_enums.hpp"
#include "storage/medicines/medicine.hpp"
#include "storage/medicines/stock_summary.hpp"

namespace rv::app {

struct MedicineQuery {
  std::string q;  // may be empty
  StockFilter filter = StockFilter::All;
  std::optional<domain::Schedule> schedule;  // none: every schedule
  std::int64_t limit = 0;   // clamped to 1..500
  std::int64_t offset = 0;  // a negative one counts as 0
};

struct MedicinePage {
  std::vector<storage::Medicine> rows;
  std::int64_t total = 0;  // every match, whatever the page
};

// The shop's today and today + 90 days (today again should the calendar end), as "%Y-%m-%d".
struct ExpiryWindow {
  std::string today;
  std::string horizon;
};
ExpiryWindow expiry_window_dates();
ExpiryWindow expiry_window_at(std::int64_t now_ms);

struct ListMedicinesArgs {
  MedicineQuery query;
};

// The list_medicines command: query_medicines with the query. A search text of more than 100
// characters (white space included) is Validation "Search text is too long", as in every list.
AppResult<MedicinePage> list_medicines(AppState& app, const Actor& actor, const ListMedicinesArgs& args);

// Any signed-in user. The trimmed text matches a medicine whose barcode or SKU equals it, or
// whose name, composition or maker has a word starting with each of its first eight words
// (runs of letters and digits; the text reaches the full-text index only as quoted words).
// Without text only active medicines qualify (the "inactive" filter: only switched-off ones);
// with text both do. Order with text: barcode hit, name-key prefix, active, in stock,
// full-text rank, name; without: the name, or the nearest expiry first for "expiring" and
// "expired". Without text one statement finds, counts and orders the matches and answers one
// page of row ids; with text the matches are gathered from indexes and only the groups the
// page reaches are ordered. A last statement reads the page's rows. The statements, their
// conditions and the order are in storage/medicines/medicine_search_store.hpp.
AppResult<MedicinePage> query_medicines(AppState& app, const Actor& actor, const MedicineQuery& query);

// The same on a connection whose lock the caller holds (benchmarks, tests).
storage::StorageResult<MedicinePage> search_medicines(storage::Db& db, const ExpiryWindow& window,
                                                      const MedicineQuery& query);

// The counts and values of the inventory head; value_cost is none for users who may not see
// costs (it is worked out all the same).
AppResult<storage::StockSummary> stock_summary(AppState& app, const Actor& actor);

}  // namespace rv::app
