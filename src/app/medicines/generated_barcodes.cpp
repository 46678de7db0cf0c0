/*
 * Gives codes to medicines that lack a barcode and answers with the barcodes of the medicines
 * asked for. A request passes the permission and size checks, loses its repeated ids, and is then
 * read under the database lock, which is held until the answer is complete. Reading splits the ids
 * into those answered at once and those to code; the second group is written in one transaction.
 */
#include "app/medicines/generated_barcodes.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/auth/access.hpp"
#include "app/base/mapped.hpp"
#include "app/base/transaction.hpp"
#include "domain/try.hpp"
#include "storage/counters.hpp"
#include "storage/medicines/medicine_barcodes.hpp"
#include "storage/medicines/medicine_store.hpp"

namespace rv::app {
namespace {

constexpr std::string_view kBarcodeScope = "barcode";

bool may_print_labels(const Actor& actor) {
  return actor_has_permission(actor, Permission::CatalogWrite) ||
         actor_has_permission(actor, Permission::StockAdjust) ||
         actor_has_permission(actor, Permission::PurchasesWrite);
}

// Keeps the first occurrence, so the order asked survives. The scan of out is quadratic, but 2000
// different ids need just under two million comparisons.
std::vector<storage::RowId> each_once(const std::vector<storage::RowId>& ids) {
  std::vector<storage::RowId> out;
  out.reserve(ids.size());
  for (const storage::RowId& id : ids) {
    if (std::ranges::find(out, id) == out.end()) out.push_back(id);
  }
  return out;
}

// The next counter value whose code no live medicine carries yet (a code typed by hand).
storage::StorageResult<std::string> next_free_code(storage::Db& db) {
  // Each try takes a new counter value: with OV000002 typed by hand, 2 is used up and the code for
  // 3 is returned.
  for (;;) {
    RV_ASSIGN(std::uint32_t value, storage::next_counter(db, kBarcodeScope));
    std::string code = generated_barcode(value);
    RV_ASSIGN(auto carrier, storage::find_medicine_by_barcode(db, code, std::nullopt));
    if (!carrier) return code;
  }
}

}  // namespace

std::string generated_barcode(std::uint32_t value) { return fmt::format("OV{:06}", value); }

AppResult<std::vector<MedicineBarcode>> ensure_barcodes(AppState& app, const Actor& actor,
                                                        const EnsureBarcodesArgs& args) {
  if (!may_print_labels(actor)) return std::unexpected(permission_error());
  // Counts the list as sent, before repeats are dropped, which also bounds the work of each_once.
  if (args.medicine_ids.size() > kMaxBarcodeMedicines) {
    return std::unexpected(
        AppError::validation(fmt::format("At most {} items at a time", kMaxBarcodeMedicines)));
  }
  // A repeated id without a barcode would otherwise enter to_code twice and use up two codes.
  const std::vector<storage::RowId> ids = each_once(args.medicine_ids);
  RV_ASSIGN(DbGuard db, lock_db(app));
  std::vector<MedicineBarcode> answer;
  std::vector<storage::RowId> to_code;
  for (const storage::RowId& id : ids) {
    // A failed read returns from here, before the transaction starts, so one bad id leaves the
    // others uncoded.
    RV_ASSIGN(std::string barcode, read_or_map(storage::medicine_barcode(*db, id)));
    if (barcode.empty()) {
      to_code.push_back(id);
    } else {
      answer.push_back({id, std::move(barcode)});
    }
  }
  if (to_code.empty()) return answer;
  RV_ASSIGN(std::vector<MedicineBarcode> coded,
            in_transaction(*db, AuditNote(actor.user_id, "medicines.barcode_auto"),
                           [&](storage::Db& tx, AuditNote& note) -> storage::StorageResult<std::vector<MedicineBarcode>> {
                             std::vector<MedicineBarcode> out;
                             for (const storage::RowId& id : to_code) {
                               // Counter and barcode are both changed through tx, so they belong
                               // to the same transaction.
                               RV_ASSIGN(std::string code, next_free_code(tx));
                               RV_TRY(storage::set_medicine_barcode(tx, actor.identity, id, code));
                               out.push_back({id, std::move(code)});
                             }
                             // Counts the medicines coded here, not those asked for.
                             note.detail = {{"items", out.size()}};
                             return out;
                           }));
  std::ranges::move(coded, std::back_inserter(answer));
  return answer;
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<EnsureBarcodesArgs>& WireRecord<EnsureBarcodesArgs>::layout() {
  static const RecordSpec<EnsureBarcodesArgs> s{
      "EnsureBarcodesArgs",
      {field<ListOf<Id>>("medicine_ids", Presence::Required, &EnsureBarcodesArgs::medicine_ids)}};
  return s;
}

template <>
const RecordSpec<MedicineBarcode>& WireRecord<MedicineBarcode>::layout() {
  using B = MedicineBarcode;
  // The tuple form has no keys, so the order of the two fields is part of the format.
  static const RecordSpec<B> s{
      "MedicineBarcode", {answer("medicine_id", &B::medicine_id), answer("barcode", &B::barcode)}, RecordForm::Tuple};
  return s;
}

}  // namespace rv::app::wire
