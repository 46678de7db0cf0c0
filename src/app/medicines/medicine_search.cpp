/*
 * Turns a medicine query into one clamped page of matches and produces the stock summary, both
 * judged against today and a date 90 days on. Control runs from list_medicines, which checks the
 * text length, through query_medicines, which fixes the dates and opens the read, to
 * search_medicines, which hands a plain request to the storage layer. Storage errors travel back
 * through read_or_map. The dates are worked out before the read begins, so each call uses one pair
 * throughout.
 */
#include "app/medicines/medicine_search.hpp"

#include <algorithm>
#include <limits>

#include "app/auth/access.hpp"
#include "app/base/mapped.hpp"
#include "app/base/read_connection.hpp"
#include "app/base/text_input.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/medicines/medicine_search_store.hpp"

namespace rv::app {
namespace {

constexpr int kMaxSearchTerms = 8;
constexpr std::int64_t kMaxPage = 500;

storage::MedicineStockFilter stock_filter_of(StockFilter filter) {
  switch (filter) {
    case StockFilter::All: return storage::MedicineStockFilter::All;
    case StockFilter::Low: return storage::MedicineStockFilter::Low;
    case StockFilter::Out: return storage::MedicineStockFilter::Out;
    case StockFilter::Expiring: return storage::MedicineStockFilter::Expiring;
    case StockFilter::Expired: return storage::MedicineStockFilter::Expired;
    case StockFilter::Inactive: return storage::MedicineStockFilter::Inactive;
  }
  // Reached only by a value outside the enumerators, which then filters nothing. A new StockFilter
  // needs its own case above, or it would list everything.
  return storage::MedicineStockFilter::All;
}

}  // namespace

ExpiryWindow expiry_window_at(std::int64_t now_ms) {
  const domain::Date today = domain::ist_date_from_ms(now_ms);
  // The sum is made on day numbers, so month and year ends need no care: 2026-03-15 gives
  // 2026-06-13.
  const auto horizon = domain::civil_from_days(domain::days_from_civil(today) + 90);
  return {domain::format_date(today), domain::format_date(horizon.value_or(today))};
}

ExpiryWindow expiry_window_dates() { return expiry_window_at(domain::now_ms()); }

storage::StorageResult<MedicinePage> search_medicines(storage::Db& db, const ExpiryWindow& window,
                                                      const MedicineQuery& query) {
  // A limit of 0 or -5 becomes 1 and 10000 becomes 500, so a caller must not take the number asked
  // for as the number of rows returned.
  const std::int64_t limit = std::clamp<std::int64_t>(query.limit, 1, kMaxPage);
  // Past the last possible row nothing changes; the bound keeps offset + limit in range.
  const std::int64_t offset =
      std::clamp<std::int64_t>(query.offset, 0, std::numeric_limits<std::int64_t>::max() - kMaxPage);
  const storage::MedicineSearch search{.text = std::string(domain::trim_unicode(query.q)),
                                       .max_words = kMaxSearchTerms,
                                       .filter = stock_filter_of(query.filter),
                                       .schedule = query.schedule,
                                       .today = window.today,
                                       .horizon = window.horizon,
                                       .limit = limit,
                                       .offset = offset};
  RV_ASSIGN(storage::MedicineSearchPage found, storage::search_medicine_page(db, search));
  return MedicinePage{std::move(found.rows), found.total};
}

AppResult<MedicinePage> query_medicines(AppState& app, const Actor&, const MedicineQuery& query) {
  const ExpiryWindow window = expiry_window_dates();
  // One read transaction for the search's many small statements, rather than one each.
  RV_ASSIGN(ReadGuard db, read_db(app));
  AppResult<MedicinePage> page = read_or_map(search_medicines(*db, window, query));
  end_read(std::move(db));
  return page;
}

AppResult<MedicinePage> list_medicines(AppState& app, const Actor& actor, const ListMedicinesArgs& args) {
  // Counts code points before any trimming, so surrounding spaces use up the allowance too.
  // Callers of query_medicines skip this check.
  if (domain::count_code_points(args.query.q) > kMaxSearchChars) {
    return std::unexpected(validation_error("Search text is too long"));
  }
  return query_medicines(app, actor, args.query);
}

AppResult<storage::StockSummary> stock_summary(AppState& app, const Actor& actor) {
  const ExpiryWindow window = expiry_window_dates();
  RV_ASSIGN(ReadGuard db, read_db(app));
  AppResult<storage::StockSummary> summary = read_or_map(storage::read_stock_summary(*db, window.today, window.horizon));
  end_read(std::move(db));
  // The cost is dropped after the read, and only from a successful result: a failed one has no
  // summary to touch.
  if (summary && !actor_has_permission(actor, Permission::CostView)) summary->value_cost.reset();
  return summary;
}

}  // namespace rv::app
