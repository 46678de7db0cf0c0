/*
 * Runs the stock count commands on top of the storage functions. A count stays open until
 * post_count or cancel_count closes it, and load_open_count guards every change after the start.
 * record_count stores the batch's stock at that moment beside the counted figure, and post_count
 * later moves stock by the difference alone, so sales made in between stay booked. The changing
 * commands run inside locked(), which keeps one database lock over their checks and writes.
 * load_count_detail builds the answers and strips costs from viewers without the permission.
 */
#include "app/medicines/stock_counts.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "app/auth/access.hpp"
#include "app/base/locked_read.hpp"
#include "app/base/mapped.hpp"
#include "app/base/transaction.hpp"
#include "app/settings/shop_settings.hpp"
#include "domain/dates.hpp"
#include "domain/text_field.hpp"
#include "domain/try.hpp"
#include "storage/audit.hpp"
#include "storage/counters.hpp"
#include "storage/medicines/stock_ledger.hpp"

namespace rv::app {
namespace {

bool sees_costs(const Actor& actor) { return actor_has_permission(actor, Permission::CostView); }

// Callers must test for emptiness on the returned text, not on the input: a rack of two spaces
// comes back empty. The label ends up in the refusal, as in "Name is too long (max 80)".
AppResult<std::string> cleaned(std::string_view text, std::size_t max, std::string_view label) {
  auto clean = domain::clean_text_field(text, max, label);
  if (!clean) return std::unexpected(domain_error_bare(clean.error()));
  return std::move(*clean);
}

// With no default case, a compiler can warn when a new scope is left out; the last return answers
// for a value outside the enumerators. rack must already be cleaned, since it goes into the title
// as it is.
std::string default_title(storage::CountScope scope, const std::string& rack) {
  switch (scope) {
    case storage::CountScope::All: return "Whole shop";
    case storage::CountScope::Rack: return fmt::format("Rack {}", rack);
    case storage::CountScope::Manual: return "Spot check";
  }
  return "Spot check";
}

storage::AuditEntity count_entity(const storage::RowId& id) {
  return {std::string(storage::kStockCountsTable), id};
}

// The count, refused unless it is still open.
AppResult<storage::StockCount> load_open_count(storage::Db& db, const storage::RowId& id) {
  RV_ASSIGN(storage::StockCount count, read_or_map(storage::get_stock_count(db, id)));
  // Anything but Open is refused, so no command here can post a count twice or change its lines
  // after it was closed.
  if (count.status != storage::CountStatus::Open) {
    return std::unexpected(validation_error(
        fmt::format("Count {} is already {}", count.count_no, storage::count_status_text(count.status))));
  }
  return count;
}

// |delta| units of a pack priced `price`, to the nearest paisa.
domain::Int128 units_value(std::int64_t delta, domain::Paise price, std::int64_t pack_size) {
  // Widened before the sign is turned, because negating the smallest 64-bit value would overflow;
  // the product below needs the room as well.
  const domain::Int128 units = delta < 0 ? -static_cast<domain::Int128>(delta) : delta;
  // Three units at 4550 a pack of 10 give 13650 / 10 = 1365; five units at 1001 a pack of 3 give
  // 5005 / 3, rounded to 1668.
  return domain::round_div(units * price, pack_size < 1 ? 1 : pack_size);
}

// Runs body on the locked connection. If the lock can't be had, body never runs. A refusal
// returned by body comes back here as a result, so unlock_db is reached for refusals and successes
// alike.
template <class T>
AppResult<T> locked(AppState& app, auto&& body) {
  RV_ASSIGN(DbGuard db, lock_db(app));
  AppResult<T> result = body(*db);
  unlock_db(std::move(db));
  return result;
}

// Holds references, so the count and both lists must outlive the plan; post_count builds it as a
// temporary for a single call. `at` is the one time used both for the zeroed lines and for the
// status change.
struct PostingPlan {
  const storage::StockCount& count;
  const std::vector<storage::StockCountLine>& lines;
  const std::vector<storage::UncountedBatch>& zero;
  std::int64_t at = 0;
};

// Books the whole posting in one transaction, so that stock, lines and status change together. It
// checks neither the status nor whether a batch would go below zero: post_count must have done
// both under the same lock.
AppResult<void> apply_count_posting(storage::Db& db, const Actor& actor, const PostingPlan& plan) {
  const std::string reason = fmt::format("Stock count {}", plan.count.count_no);
  const storage::StockReference reference{std::string(storage::kStockCountsTable), plan.count.id.text()};
  AuditNote note(actor.user_id, "stock.count_post", count_entity(plan.count.id));
  return in_transaction(db, std::move(note), [&](storage::Db& tx, AuditNote& audit) -> storage::StorageResult<void> {
    std::int64_t more = 0;
    std::int64_t less = 0;
    for (const storage::StockCountLine& line : plan.lines) {
      // Measured against the snapshot, not today's stock. A batch expected at 12 and counted at 10
      // moves by -2; if 3 were sold meanwhile, its 9 become 7, and the sale is not undone.
      const std::int64_t delta = line.counted_units - line.expected_units;
      // A matching line makes no stock move and adds to neither tally; more and less count lines,
      // not units.
      if (delta != 0) {
        RV_TRY(storage::apply_stock_move(tx, actor.identity, line.batch_id,
                                         {reason, delta, reference, storage::StockMoveKind::Count}));
        (delta > 0 ? more : less) += 1;
      }
      // Written for matching lines too. From here on count_totals uses this stored figure instead
      // of working it out from the line.
      RV_TRY(storage::set_line_posted_delta(tx, actor.identity, line.id, delta));
    }
    // These batches have no line yet, so one is created as if zero had been counted. For a batch
    // of 4 units the line expects 4 and counts 0, the stock moves by -4 and posted_delta is -4.
    for (const storage::UncountedBatch& batch : plan.zero) {
      RV_ASSIGN(storage::RowId line_id,
                storage::upsert_count_line_row(tx, actor.identity, plan.count.id,
                                               {batch.batch_id, batch.medicine_id, batch.qty_units, 0, plan.at}));
      RV_TRY(storage::apply_stock_move(tx, actor.identity, batch.batch_id,
                                       {reason, -batch.qty_units, reference, storage::StockMoveKind::Count}));
      RV_TRY(storage::set_line_posted_delta(tx, actor.identity, line_id, -batch.qty_units));
      ++less;
    }
    // Comes last and uses the version loaded with the count; if storage refuses it, the
    // transaction fails together with the moves above.
    RV_TRY(storage::set_count_status(tx, actor.identity, plan.count.id, plan.count.version, storage::CountStatus::Posted,
                                     plan.at));
    const auto zeroed = static_cast<std::int64_t>(plan.zero.size());
    // Filled in here because the tallies are known only after the loops. "lines" adds the zeroed
    // batches to the counted ones, and "less" includes them as well.
    audit.detail = {{"count_no", plan.count.count_no},
                    {"lines", static_cast<std::int64_t>(plan.lines.size()) + zeroed},
                    {"more", more},
                    {"less", less},
                    {"zero", zeroed}};
    return {};
  });
}

}  // namespace

// Sums in 128 bits and narrows only after the range check. Each line is rounded by itself: two
// lines of 5005 / 3 add up to 1668 + 1668 = 3336, where rounding once at the end would give 3337.
domain::DomainResult<CountTotals> count_totals(const std::vector<storage::StockCountLine>& lines, bool show_costs) {
  CountTotals totals;
  domain::Int128 short_mrp = 0;
  domain::Int128 extra_mrp = 0;
  domain::Int128 short_cost = 0;
  domain::Int128 extra_cost = 0;
  for (const storage::StockCountLine& line : lines) {
    const std::int64_t delta = line.posted_delta.value_or(line.counted_units - line.expected_units);
    ++totals.counted;
    if (delta == 0) {
      ++totals.matched;
      continue;
    }
    const domain::Int128 mrp = units_value(delta, line.mrp, line.pack_size);
    // A line without a cost adds 0 to the cost sums, and no_cost_lines tells the reader how many
    // differences those sums leave out. Matching lines never get this far, so a missing cost on
    // them isn't counted.
    const domain::Int128 cost = line.cost ? units_value(delta, *line.cost, line.pack_size) : 0;
    if (!line.cost) ++totals.no_cost_lines;
    if (delta < 0) {
      ++totals.short_lines;
      short_mrp += mrp;
      short_cost += cost;
    } else {
      ++totals.extra_lines;
      extra_mrp += mrp;
      extra_cost += cost;
    }
  }
  // The cost sums are checked even when they won't be shown, so whether a count is refused for
  // size doesn't depend on who looks at it.
  for (domain::Int128 sum : {short_mrp, extra_mrp, short_cost, extra_cost}) {
    if (!domain::fits_paise(sum)) return std::unexpected(domain::amount_too_large_error());
  }
  totals.short_mrp = static_cast<domain::Paise>(short_mrp);
  totals.extra_mrp = static_cast<domain::Paise>(extra_mrp);
  // Left unset rather than 0, so that a viewer can tell withheld costs from costs that come to
  // nothing.
  if (show_costs) {
    totals.short_cost = static_cast<domain::Paise>(short_cost);
    totals.extra_cost = static_cast<domain::Paise>(extra_cost);
  }
  return totals;
}

AppResult<CountDetail> load_count_detail(storage::Db& db, const storage::RowId& id, bool show_costs) {
  // Gathers the storage reads under one result type, so that their errors are mapped to app errors
  // in a single place below.
  auto read = [&]() -> storage::StorageResult<CountDetail> {
    CountDetail detail;
    RV_ASSIGN(detail.count, storage::get_stock_count(db, id));
    RV_ASSIGN(detail.lines, storage::list_count_lines(db, id));
    // A closed count keeps an empty list and a total of 0, since uncounted stock matters only
    // while it can still be counted.
    if (detail.count.status == storage::CountStatus::Open) {
      RV_ASSIGN(storage::UncountedPage page, storage::list_uncounted_batches(db, detail.count, kUncountedShown));
      detail.uncounted = std::move(page.rows);
      detail.uncounted_total = page.total;
    }
    return detail;
  };
  RV_ASSIGN(CountDetail detail, read_or_map(read()));
  auto totals = count_totals(detail.lines, show_costs);
  if (!totals) return std::unexpected(domain_error_bare(totals.error()));
  detail.totals = *totals;
  // Must follow count_totals, which reads line.cost: with the costs stripped first, every
  // differing line would be counted in no_cost_lines.
  if (!show_costs) {
    for (storage::StockCountLine& line : detail.lines) line.cost.reset();
  }
  return detail;
}

AppResult<std::vector<storage::StockCount>> list_counts(AppState& app, const Actor&) {
  return read_locked(app, [](storage::Db& db) { return storage::list_stock_counts(db, kListedCounts); });
}

AppResult<std::vector<std::string>> count_racks(AppState& app, const Actor&) {
  return read_locked(app, [](storage::Db& db) { return storage::list_count_racks(db); });
}

AppResult<CountDetail> count_detail(AppState& app, const Actor& actor, const CountIdArgs& args) {
  RV_ASSIGN(auto db, read_db(app));
  return load_count_detail(*db, args.id, sees_costs(actor));
}

AppResult<CountDetail> start_count(AppState& app, const Actor& actor, const StartCountArgs& args) {
  const CountInput& in = args.input;
  RV_ASSIGN(std::string title, cleaned(in.title, 80, "Name"));
  RV_ASSIGN(std::string rack, cleaned(in.rack, 40, "Rack"));
  RV_ASSIGN(std::string note, cleaned(in.note, 300, "Note"));
  // The cleaned rack is tested, so one made of blanks is refused as well.
  if (in.scope == storage::CountScope::Rack && rack.empty()) return std::unexpected(validation_error("Pick the rack to count"));
  // Other scopes drop a rack that was sent along, so it is neither stored nor used in the title.
  if (in.scope != storage::CountScope::Rack) rack.clear();
  if (title.empty()) title = default_title(in.scope, rack);
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  // Worked out once and used for both the counter key and the printed number, so the two can't
  // fall into different years around midnight.
  const std::string fy = domain::financial_year_label(domain::ist_date_from_ms(domain::now_ms()));

  return locked<CountDetail>(app, [&](storage::Db& db) -> AppResult<CountDetail> {
    AuditNote note_entry(actor.user_id, "stock.count_start");
    RV_ASSIGN(storage::RowId id,
              in_transaction(db, std::move(note_entry), [&](storage::Db& tx, AuditNote& audit) -> storage::StorageResult<storage::RowId> {
                // The key contains the financial year, so each year has its own sequence. The
                // number is drawn on tx, in the same transaction as the row that uses it.
                RV_ASSIGN(std::uint32_t seq, storage::next_counter(tx, fmt::format("count:{}", fy)));
                const std::string count_no =
                    domain::format_doc_number(fmt::format("{}SC", settings.invoice_prefix), fy, seq);
                const storage::RowId new_id = storage::new_row_id();
                RV_TRY(storage::insert_stock_count(tx, actor.identity, new_id,
                                                   {.count_no = count_no,
                                                    .fy = fy,
                                                    .title = title,
                                                    .scope = in.scope,
                                                    .rack = rack,
                                                    .note = note}));
                // Set here because the id doesn't exist yet when the note is created.
                audit.entity = count_entity(new_id);
                audit.detail = {{"count_no", count_no}, {"title", title}, {"scope", storage::count_scope_text(in.scope)}};
                return new_id;
              }));
    return load_count_detail(db, id, sees_costs(actor));
  });
}

AppResult<storage::StockCountLine> record_count(AppState& app, const Actor& actor, const RecordCountArgs& args) {
  if (args.counted_units < 0 || args.counted_units > kMaxCountedUnits) {
    return std::unexpected(validation_error("Enter how much is on the shelf"));
  }
  return locked<storage::StockCountLine>(app, [&](storage::Db& db) -> AppResult<storage::StockCountLine> {
    RV_ASSIGN(storage::StockCount count, load_open_count(db, args.count_id));
    // count.id is passed so that this count's own line doesn't stand in the way: a batch can be
    // recounted here, but not in a second open count, where its difference would be booked twice.
    RV_ASSIGN(const std::optional<std::string> holder,
              read_or_map(storage::open_count_holding(db, args.batch_id, count.id)));
    if (holder) {
      return std::unexpected(validation_error(fmt::format(
          "This batch is already counted in {}. Post or cancel that count first, or remove it there.", *holder)));
    }
    RV_ASSIGN(const storage::Batch batch, read_or_map(storage::get_batch(db, args.batch_id)));
    // batch.qty_units becomes the expected figure. It is read under the same lock as the write, so
    // no sale through that lock can slip between snapshot and line.
    const storage::NewCountLine line{batch.id, batch.medicine_id, batch.qty_units, args.counted_units,
                                     domain::now_ms()};
    RV_ASSIGN(const storage::RowId written,
              read_or_map(storage::write_audited(db, AuditNote(actor.user_id, ""),
                                                 [&](storage::Db& tx, AuditNote& audit) {
                                                   audit.recorded = false;  // counting is work in progress
                                                   // A recount replaces the batch's line with a new
                                                   // snapshot, figure and time, so the difference
                                                   // always compares a count with the stock of its own
                                                   // moment.
                                                   return storage::upsert_count_line_row(tx, actor.identity,
                                                                                         count.id, line);
                                                 })));
    // Read back because the answer needs the names, prices and current stock that NewCountLine
    // doesn't carry.
    RV_ASSIGN(storage::StockCountLine read, read_or_map(storage::get_count_line(db, written)));
    if (!sees_costs(actor)) read.cost.reset();
    return read;
  });
}

AppResult<void> remove_count_line(AppState& app, const Actor& actor, const RemoveCountLineArgs& args) {
  return locked<void>(app, [&](storage::Db& db) -> AppResult<void> {
    RV_TRY(load_open_count(db, args.count_id));
    RV_ASSIGN(const storage::StockCountLine line, read_or_map(storage::get_count_line(db, args.line_id)));
    // The open check above looked only at args.count_id. Without this comparison, naming an open
    // count would let a caller delete a line of a posted one.
    if (line.count_id != args.count_id) return std::unexpected(validation_error("That line isn't on this count"));
    return read_or_map(storage::write_audited(
        db, AuditNote(actor.user_id, ""), [&](storage::Db& tx, AuditNote& audit) {
          audit.recorded = false;
          return storage::delete_count_line(tx, actor.identity, line.id);
        }));
  });
}

AppResult<CountDetail> post_count(AppState& app, const Actor& actor, const PostCountArgs& args) {
  return locked<CountDetail>(app, [&](storage::Db& db) -> AppResult<CountDetail> {
    RV_ASSIGN(storage::StockCount count, load_open_count(db, args.id));
    if (args.version != count.version) {
      return std::unexpected(validation_error("This count changed on another screen. Reload it and check again."));
    }
    RV_ASSIGN(const std::vector<storage::StockCountLine> lines,
              read_or_map(storage::list_count_lines(db, count.id)));
    storage::UncountedPage zero;
    storage::UncountedPage held;
    if (args.zero_uncounted) {
      // Passes no limit, unlike the detail's 500, so that every free batch of the scope is zeroed.
      // Batches held by another open count are fetched apart, to be reported and not moved.
      RV_ASSIGN(zero, read_or_map(storage::list_uncounted_batches(db, count, std::nullopt,
                                                                  storage::UncountedSet::Free)));
      RV_ASSIGN(held, read_or_map(storage::list_uncounted_batches(db, count, std::nullopt,
                                                                  storage::UncountedSet::HeldElsewhere)));
    }
    // No counted lines are needed if zeroing has something to do, but batches held elsewhere don't
    // count towards that.
    if (lines.empty() && zero.rows.empty()) return std::unexpected(validation_error("Nothing has been counted yet"));
    for (const storage::StockCountLine& line : lines) {
      // This is the stock the batch would end with. Expected 5, counted 2 and now 1 after selling
      // 4 gives 2 + 1 - 5 = -2, which is refused. All lines are checked before the first move, so
      // a refusal leaves every batch as it was. Zeroed batches need no such check: they drop by
      // exactly the stock just read.
      if (line.counted_units + line.now_units - line.expected_units < 0) {
        return std::unexpected(validation_error(
            fmt::format("{} batch {}: more has been sold since it was counted than was counted. Count it again.",
                        line.name, line.batch_no)));
      }
    }
    RV_TRY(apply_count_posting(db, actor, {count, lines, zero.rows, domain::now_ms()}));
    RV_ASSIGN(CountDetail detail, load_count_detail(db, count.id, sees_costs(actor)));
    // held is filled only when zeroing was asked for, so otherwise the answer's held_elsewhere
    // stays empty. count.id is excluded from the lookup, as in record_count.
    for (const storage::UncountedBatch& batch : held.rows) {
      RV_ASSIGN(const std::optional<std::string> holder,
                read_or_map(storage::open_count_holding(db, batch.batch_id, count.id)));
      detail.held_elsewhere.push_back({batch.batch_id, batch.name, batch.batch_no, holder.value_or("")});
    }
    return detail;
  });
}

AppResult<void> cancel_count(AppState& app, const Actor& actor, const CancelCountArgs& args) {
  return locked<void>(app, [&](storage::Db& db) -> AppResult<void> {
    RV_ASSIGN(storage::StockCount count, load_open_count(db, args.id));
    AuditNote note(actor.user_id, "stock.count_cancel", count_entity(count.id),
                   {{"count_no", count.count_no}, {"lines", count.lines}});
    return in_transaction(db, std::move(note), [&](storage::Db& tx) {
      // Uses the caller's version, not count.version: the one just loaded would match and hide
      // that the screen was stale. No stock moves are made, as none were booked while counting.
      return storage::set_count_status(tx, actor.identity, count.id, args.version, storage::CountStatus::Cancelled,
                                       domain::now_ms());
    });
  });
}

}  // namespace rv::app
