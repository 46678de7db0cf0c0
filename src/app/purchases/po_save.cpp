/*
 * Creates purchase orders and rewrites existing ones. save_purchase_order cleans the note, then
 * under one lock checks the supplier and the lines and goes on to create_purchase_order or
 * rewrite_purchase_order, each of which is one transaction with its audit entry. Holding the lock
 * from the checks to the write keeps the checked records from changing in between. Each successful
 * path, a repeated request included, ends in load_po_detail, so the answer is what the database
 * holds.
 */
#include "app/purchases/po_save.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/base/mapped.hpp"
#include "app/base/text_input.hpp"
#include "app/base/transaction.hpp"
#include "app/purchases/po_receipts.hpp"
#include "storage/purchases/purchase_order_store.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/counters.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/row_reads.hpp"
#include "storage/suppliers/supplier_store.hpp"

namespace rv::app {
namespace {

constexpr std::int64_t kMaxPaise = std::numeric_limits<std::int64_t>::max();

// Adds in 128 bits and caps before the cast, so the maximum plus 21 stays the maximum. Only the
// upper end is capped, which is enough because check_po_lines lets through no negative quantity or
// rate.
domain::Paise saturating_add(domain::Paise a, domain::Int128 b) {
  return static_cast<domain::Paise>(std::min<domain::Int128>(static_cast<domain::Int128>(a) + b, kMaxPaise));
}

nlohmann::json po_audit_detail(std::string_view po_no, std::size_t lines) {
  return nlohmann::json{{"lines", lines}, {"po_no", po_no}};
}

}  // namespace

AppResult<CheckedPoLines> check_po_lines(storage::Db& db, const std::vector<PoLineInput>& lines) {
  if (lines.empty()) return std::unexpected(validation_error("Add at least one item"));
  // Tested before the loop, so an oversized list costs no medicine look-ups.
  if (lines.size() > kMaxPoLines) {
    return std::unexpected(validation_error(fmt::format("An order can have at most {} items", kMaxPoLines)));
  }
  CheckedPoLines checked;
  for (const PoLineInput& line : lines) {
    // Loaded before the other checks of the line, because their messages need the medicine's
    // stored name.
    RV_ASSIGN(auto medicine, read_or_map(storage::get_medicine(db, line.medicine_id, "")));
    const std::string& name = medicine.name;
    if (!medicine.active) return std::unexpected(validation_error(fmt::format("{} is switched off", name)));
    if (line.qty < 1 || line.qty > kMaxPoLinePacks) {
      return std::unexpected(validation_error(fmt::format("{}: enter how many packs", name)));
    }
    // Compares with the lines accepted so far, so the second mention is refused even at another
    // rate. At 300 lines this is at most 44,850 comparisons.
    const bool twice = std::ranges::any_of(
        checked.lines, [&](const NewPoLine& earlier) { return earlier.medicine_id == line.medicine_id; });
    if (twice) return std::unexpected(validation_error(fmt::format("{} is on the order twice", name)));
    const domain::Paise rate = line.rate.value_or(0);
    if (rate < 0) return std::unexpected(validation_error("Rate can't be negative"));
    // Widened before multiplying, since 100,000 packs at a very high rate would overflow 64 bits.
    // 10 packs at 2250 add 22500.
    checked.est_total = saturating_add(checked.est_total, static_cast<domain::Int128>(line.qty) * rate);
    checked.lines.push_back({line.medicine_id, name, medicine.pack_label, line.qty, rate});
  }
  return checked;
}

AppResult<storage::RowId> create_purchase_order(storage::Db& db, const Actor& actor, std::string_view invoice_prefix,
                                                storage::NewPurchaseOrder order, const std::vector<NewPoLine>& lines) {
  // Has no detail yet: the order number it must carry is only drawn inside the transaction.
  AuditNote audit{actor.user_id, "purchases.po_create", storage::supplier_entity(order.supplier_id)};
  return in_transaction(
      db, std::move(audit),
      [&](storage::Db& tx, AuditNote& note) -> storage::StorageResult<storage::RowId> {
        // The key holds the financial year, so each year has its own run of numbers. Drawing the
        // number inside the transaction ties it to the order's insert.
        RV_ASSIGN(std::uint32_t seq, storage::next_counter(tx, fmt::format("po:{}", order.fy)));
        // With the prefix PH, the first order of a year ends up as PHPO, the year label and
        // 000001, joined by slashes.
        order.po_no = domain::format_doc_number(fmt::format("{}PO", invoice_prefix), order.fy, seq);
        const storage::RowId id = storage::new_row_id();
        RV_TRY(storage::insert_purchase_order(tx, actor.identity, id, order));
        RV_TRY(storage::insert_po_lines(tx, actor.identity, id, lines));
        note.detail = po_audit_detail(order.po_no, lines.size());
        return id;
      });
}

AppResult<void> rewrite_purchase_order(storage::Db& db, const Actor& actor, const PoKey& key,
                                       const storage::PurchaseOrder& order, domain::Paise est_total,
                                       std::string_view note, const std::vector<NewPoLine>& lines) {
  AuditNote audit{actor.user_id, "purchases.po_update", storage::supplier_entity(order.supplier_id),
                  po_audit_detail(order.po_no, lines.size())};
  return in_transaction(db, std::move(audit), [&](storage::Db& tx) -> storage::StorageResult<void> {
    // Goes first, so an outdated version ends the rewrite before a line is touched.
    RV_TRY(storage::update_purchase_order(tx, actor.identity, key.id, key.version, est_total, note));
    // Works by order id, so it has to run before the insert; afterwards it would delete the new
    // lines as well.
    RV_TRY(storage::delete_po_lines(tx, actor.identity, key.id));
    return storage::insert_po_lines(tx, actor.identity, key.id, lines);
  });
}

AppResult<PoDetail> save_purchase_order(AppState& app, const Actor& actor, const SavePoArgs& args) {
  const PoInput& in = args.input;
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  // Taken once, in Indian time, and used for both the order date and the financial year, so the
  // two agree even around midnight.
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  RV_ASSIGN(std::string note, clean_text_input(in.note, kMaxPoNoteChars, "Note"));

  RV_ASSIGN(DbGuard db, lock_db(app));
  auto saved = [&]() -> AppResult<PoDetail> {
    // Comes before the supplier and line checks so that a retry still gets its order if the
    // supplier or a medicine was switched off meanwhile. The look-up and the insert share one
    // lock, so two equal requests can't both find nothing.
    if (!args.id) {
      RV_ASSIGN(auto earlier, read_or_map(storage::find_po_by_request(*db, in.request_id)));
      if (earlier) return load_po_detail(*db, *earlier, settings);
    }
    RV_ASSIGN(auto supplier, read_or_map(storage::load_supplier(*db, in.supplier_id)));
    if (!supplier.active) {
      return std::unexpected(validation_error("This supplier is switched off — switch them on first"));
    }
    RV_ASSIGN(CheckedPoLines checked, check_po_lines(*db, in.lines));
    if (args.id) {
      // Loaded for the checks and the stored order number only. Its shop settings are not read, so
      // the defaults will do.
      RV_ASSIGN(PoDetail current, load_po_detail(*db, args.id->id, shop_settings_defaults()));
      if (!current.editable) {
        return std::unexpected(validation_error(
            "Goods already came in on this order, or it is closed — make a new order instead"));
      }
      if (current.po.supplier_id != in.supplier_id) {
        return std::unexpected(validation_error("An order's supplier can't be changed"));
      }
      // Passes the version the user saw, not the one just loaded; with the loaded one, somebody
      // else's change would be overwritten without a conflict.
      RV_TRY(rewrite_purchase_order(*db, actor, *args.id, current.po, checked.est_total, note, checked.lines));
      return load_po_detail(*db, args.id->id, settings);
    }
    // po_no stays empty because create_purchase_order fills it in.
    storage::NewPurchaseOrder order{.request_id = in.request_id,
                                    .po_no = {},
                                    .fy = domain::financial_year_label(today),
                                    .order_date = domain::format_date(today),
                                    .supplier_id = supplier.id,
                                    .supplier_name = supplier.name,
                                    .est_total = checked.est_total,
                                    .note = note};
    RV_ASSIGN(storage::RowId id,
              create_purchase_order(*db, actor, settings.invoice_prefix, std::move(order), checked.lines));
    return load_po_detail(*db, id, settings);
  }();
  unlock_db(std::move(db));
  return saved;
}

}  // namespace rv::app
