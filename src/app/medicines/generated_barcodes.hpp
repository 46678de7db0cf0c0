#pragma once
// Barcodes for price labels: every listed medicine without a barcode gets a generated code,
// unique in the shop, before its labels are drawn. A generated code is an ordinary barcode
// from then on (the counter's search finds it, the medicine form may change it).
#include <cstdint>
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/wire/reader.hpp"
#include "storage/identity.hpp"

namespace rv::app {

inline constexpr std::size_t kMaxBarcodeMedicines = 2000;

struct EnsureBarcodesArgs {
  std::vector<storage::RowId> medicine_ids;
};

// On the wire as the pair [medicine id, barcode] (its layout's tuple form).
struct MedicineBarcode {
  storage::RowId medicine_id;
  std::string barcode;
};

// "OV" and the counter value, at least six digits: OV000001, OV1000000.
std::string generated_barcode(std::uint32_t value);

// Signed in (the row's guard), then the labels rule: catalog_write, stock_adjust or
// purchases_write, else Forbidden "You don't have permission to do this"; more than 2000 ids:
// Validation "At most 2000 items at a time". A repeated id counts once. Under one hold of the
// database lock: an unknown or deleted id is NotFound "medicine not found" before anything is
// written; the medicines without a barcode, in the order asked, take the next values of the
// "barcode" counter, skipping a value whose code a live medicine already carries, in one
// transaction audited "medicines.barcode_auto" {items}. Nothing is written when every medicine
// has a barcode. Answers first the medicines that had a barcode, then those given one, each in
// the order asked.
AppResult<std::vector<MedicineBarcode>> ensure_barcodes(AppState& app, const Actor& actor,
                                                        const EnsureBarcodesArgs& args);

}  // namespace rv::app

namespace rv::app::wire {
// medicine_ids: a list of ids.
template <> const RecordSpec<EnsureBarcodesArgs>& WireRecord<EnsureBarcodesArgs>::layout();
// [medicine_id, barcode].
template <> const RecordSpec<MedicineBarcode>& WireRecord<MedicineBarcode>::layout();
}  // namespace rv::app::wire
