/*
 * Turns typed order input into a checked RxOrderData and writes it, either as a new order or over
 * an existing one. Creation looks for an earlier order with the same request id before anything
 * else; then both paths run check_rx_input, write in a single transaction, and answer by reading
 * the order back. Each of these steps takes the database lock for itself, so no guard may still be
 * alive when the next one starts. When callers overlap, the request id decides on creation and the
 * version decides on an edit.
 */
#include "app/rx_orders/rx_order_entry.hpp"

#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/base/locked_read.hpp"
#include "app/base/mapped.hpp"
#include "app/base/text_input.hpp"
#include "app/base/transaction.hpp"
#include "app/rx_orders/rx_order_reads.hpp"
#include "app/rx_orders/rx_order_states.hpp"
#include "app/settings/shop_settings.hpp"
#include "domain/checks.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/counters.hpp"
#include "storage/customers/customer_store.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/rx_orders/rx_order_store.hpp"

namespace rv::app {
namespace {


// Whether an old line that was packed asked for the same medicine and units.
bool packed_before(const std::vector<RxOrderLine>& old_lines, const RxLineData& line) {
  // One packed match is enough, wherever it stood in the old order; notes and positions are not
  // compared. A packed line of 15 units matches a new line of 15 of the same medicine, but not one
  // of 20.
  for (const RxOrderLine& old : old_lines) {
    if (old.packed && old.medicine_id == line.medicine_id && old.units == line.units) return true;
  }
  return false;
}

// A blank text means no date was asked for, and passes as an empty string.
AppResult<std::string> check_due_by(std::string_view typed, const domain::Date& today) {
  std::string due_by(domain::trim_unicode(typed));
  if (due_by.empty()) return due_by;
  // Only the exact ten-character form of a real day: the board compares these texts as dates.
  const auto date = domain::parse_date(due_by);
  if (!date) return std::unexpected(validation_error("Wanted by is not a valid date"));
  // The limit itself is allowed: a day 90 days from today passes and one 91 days away is refused.
  if (domain::days_apart(*date, today) > kMaxRxDaysAhead) {
    return std::unexpected(validation_error("Wanted-by date is too far ahead"));
  }
  return due_by;
}

// An empty optional is a normal answer, not an error: it tells create_rx that no order carries
// this request id yet.
AppResult<std::optional<storage::RowId>> find_rx_by_request(AppState& app, const storage::RowId& request_id) {
  return read_locked(app, [&](storage::Db& db) { return storage::find_rx_by_request(db, request_id); });
}

}  // namespace

// All that needs no database is checked before the lock is taken, so a typing fault holds nobody
// up. The first failure returns at once, so the order of the statements decides which message is
// shown when several fields are wrong.
AppResult<RxOrderData> check_rx_input(AppState& app, const RxInput& in, const domain::Date& today) {
  RxOrderData data;
  data.source = in.source;
  data.customer_id = in.customer_id;
  data.delivery = in.delivery;
  RV_ASSIGN(data.due_by, check_due_by(in.due_by, today));
  RV_ASSIGN(data.customer_name, clean_text_input(in.customer_name, 120, "Name"));
  // The domain's own refusal is passed on as an app error. An empty phone is not refused here,
  // because the check for a name or phone below deals with it.
  auto phone = domain::normalize_phone(in.customer_phone);
  if (!phone) return std::unexpected(domain_error_bare(phone.error()));
  data.customer_phone = std::move(*phone);
  RV_ASSIGN(data.address, clean_text_input(in.address, 300, "Address"));
  RV_ASSIGN(data.patient_name, clean_text_input(in.patient_name, 120, "Patient"));
  RV_ASSIGN(data.prescriber_name, clean_text_input(in.prescriber_name, 120, "Doctor"));
  RV_ASSIGN(data.note, clean_text_input(in.note, 500, "Note"));
  // This must follow the cleaning: a name of blanks only is empty by now. One of the three is
  // enough, so a saved customer needs neither a typed name nor a phone.
  if (data.customer_name.empty() && !data.customer_id && data.customer_phone.empty()) {
    return std::unexpected(validation_error("Add the customer's name or phone"));
  }
  if (data.delivery == RxDelivery::Home && data.address.empty()) {
    return std::unexpected(validation_error("Add the address for home delivery"));
  }
  // Tested before the lock is taken, which also bounds the number of medicine reads made while it
  // is held.
  if (in.lines.size() > kMaxRxLines) {
    return std::unexpected(validation_error(fmt::format("At most {} medicines on one order", kMaxRxLines)));
  }

  const std::string today_text = domain::format_date(today);
  RV_ASSIGN(DbGuard db, lock_db(app));
  // Only the existence of the customer matters here. The loaded record is dropped, and the order
  // keeps the name and phone as typed, even when they are blank.
  if (data.customer_id) {
    RV_TRY(read_or_map(storage::load_customer(*db, *data.customer_id)));
  }
  data.lines.reserve(in.lines.size());
  for (const RxLineInput& line : in.lines) {
    if (line.units < 1 || line.units > kMaxRxLineUnits) {
      return std::unexpected(validation_error("Quantity must be more than zero"));
    }
    RV_ASSIGN(const storage::Medicine medicine,
              read_or_map(storage::get_medicine(*db, line.medicine_id, today_text)));
    RV_ASSIGN(std::string note, clean_text_input(line.note, 200, "Line note"));
    // Lines keep their typed order; rewrite_rx_order later pairs them with their new row ids by
    // index.
    data.lines.push_back({line.medicine_id, medicine.name, line.units, std::move(note)});
  }
  return data;
}

AppResult<storage::RowId> create_rx_order(storage::Db& db, std::string_view fy, std::string_view invoice_prefix,
                                          const Actor& actor, const storage::RowId& request_id,
                                          const RxOrderData& data) {
  AuditNote note(actor.user_id, "rx.create");
  return in_transaction(db, std::move(note), [&](storage::Db& tx, AuditNote& audit) -> storage::StorageResult<storage::RowId> {
    // The counter's scope holds the financial year, so each year has its own sequence. Taking the
    // number inside the transaction lets a failed insert give it back.
    RV_ASSIGN(std::uint32_t seq, storage::next_counter(tx, fmt::format("rx:{}", fy)));
    const std::string order_no = domain::format_doc_number(fmt::format("{}RX", invoice_prefix), fy, seq);
    // Photos and the later sale are tied to the order through this id, not through the order's own
    // id, so it has to exist from the start.
    const storage::RowId bill_request_id = storage::new_row_id();
    const storage::RowId id = storage::new_row_id();
    // The order enters the queue the moment it is made: one clock reading for both.
    const std::int64_t now = domain::now_ms();
    RV_TRY(storage::insert_rx_order(tx, actor.identity, id, now,
                                    {.request_id = request_id,
                                     .order_no = order_no,
                                     .fy = std::string(fy),
                                     .bill_request_id = bill_request_id},
                                    data));
    // The audit note gets its entity and detail here because the id and the number are not known
    // before the transaction runs.
    audit.entity = storage::AuditEntity{std::string(kRxOrdersTable), id};
    audit.detail = {{"lines", data.lines.size()}, {"order_no", order_no}, {"source", wire::wire_name(data.source)}};
    return id;
  });
}

AppResult<RxOrderDetail> create_rx(AppState& app, const Actor& actor, const CreateRxArgs& in) {
  RV_ASSIGN(std::optional<storage::RowId> earlier, find_rx_by_request(app, in.request_id));
  if (earlier) return load_rx_detail(app, actor, {*earlier});

  // Read once and used for both the date check and the financial year, so an order made around
  // midnight cannot mix two days.
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  RV_ASSIGN(RxOrderData data, check_rx_input(app, in.input, today));
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  const std::string fy = domain::financial_year_label(today);
  // The lambda ends the guard's life before the look-up or the read back takes the lock again. It
  // also keeps a failure in `created`, where a plain RV_ASSIGN would have left the function at
  // once.
  auto created = [&]() -> AppResult<storage::RowId> {
    RV_ASSIGN(DbGuard db, lock_db(app));
    return create_rx_order(*db, fy, settings.invoice_prefix, actor, in.request_id, data);
  }();
  if (!created) {
    // Two overlapping calls with one request id both pass the first look-up; the unique index
    // refuses the second insert, and that caller gets the order the first one wrote.
    auto raced = find_rx_by_request(app, in.request_id);
    if (raced && *raced) return load_rx_detail(app, actor, {**raced});
    // No order has this request id, or the second look-up failed too: the caller gets the create's
    // own error.
    return std::unexpected(std::move(created).error());
  }
  return load_rx_detail(app, actor, {*created});
}

AppResult<void> rewrite_rx_order(storage::Db& db, const Actor& actor, const storage::RowId& id,
                                 std::int64_t version, const RxOrderData& data, const RxOrder& before) {
  AuditNote note(actor.user_id, "rx.edit", storage::AuditEntity{std::string(kRxOrdersTable), id},
                 {{"lines", data.lines.size()}, {"order_no", before.order_no}});
  return in_transaction(db, std::move(note), [&](storage::Db& tx) -> storage::StorageResult<void> {
    // Read before the rewrite, which soft-deletes these rows; their ticks are needed afterwards.
    RV_ASSIGN(std::vector<RxOrderLine> old_lines, storage::load_rx_lines(tx, id, ""));
    // The new ids run parallel to data.lines: new_ids[i] is the row written for data.lines[i].
    RV_ASSIGN(std::vector<storage::RowId> new_ids,
              storage::rewrite_rx_order_rows(tx, actor.identity, id, version, data, old_lines));
    bool all_packed = true;
    for (std::size_t i = 0; i < data.lines.size(); ++i) {
      if (!packed_before(old_lines, data.lines[i])) {
        all_packed = false;
        continue;
      }
      RV_TRY(storage::set_rx_line_packed(tx, actor.identity, new_ids[i], true));
    }
    // Only a ready order changes status here; one in queue, packing or on hold stays where it is.
    // The caller's version was used up by the rewrite above, so none is passed. Such an edit
    // raises the version twice, for example from 5 to 7.
    if (before.status == RxStatus::Ready && !all_packed) {
      RV_TRY(storage::set_rx_status(tx, actor.identity, id, std::nullopt, RxStatus::Packing, domain::now_ms()));
    }
    return {};
  });
}

AppResult<RxOrderDetail> edit_rx_order(AppState& app, const Actor& actor, const UpdateRxArgs& in) {
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  RV_ASSIGN(RxOrderData data, check_rx_input(app, in.input, today));
  {
    RV_ASSIGN(DbGuard db, lock_db(app));
    // The status is read under the same hold of the lock as the rewrite, so the order cannot be
    // closed between the test and the write.
    RV_ASSIGN(RxOrder order, read_or_map(storage::load_rx_order(*db, in.id, domain::format_date(today))));
    if (rx_order_closed(order.status)) return std::unexpected(validation_error("This order is closed"));
    RV_TRY(rewrite_rx_order(*db, actor, in.id, in.version, data, order));
  }
  return load_rx_detail(app, actor, {in.id});
}

}  // namespace rv::app
