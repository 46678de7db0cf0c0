/*
 * Turns typed supplier details into a stored row. The input is cleaned and checked before the
 * database lock is taken; then the duplicate search, the write and the read-back share one hold of
 * that lock, so that no other holder can add the same supplier between the search and the write.
 * Whether a key is present decides between an edit and a new supplier, and only the latter can get
 * an opening ledger row.
 */
#include "app/purchases/supplier_save.hpp"

#include <nlohmann/json.hpp>

#include "app/base/mapped.hpp"
#include "app/base/text_input.hpp"
#include "app/base/transaction.hpp"
#include "app/purchases/supplier_ledger.hpp"
#include "app/settings/shop_settings_checks.hpp"
#include "domain/checks.hpp"
#include "domain/dates.hpp"
#include "domain/state_codes.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/suppliers/supplier_store.hpp"

namespace rv::app {
namespace {

// Compared with size(), so the limit counts bytes, unlike a count of characters.
constexpr std::size_t kMaxEmailBytes = 120;

// Changes a to z only; other bytes, including those of multi-byte characters, stay as they are, so
// the length can't change.
std::string upper_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

// Builds a new record field by field and returns at the first refusal, so the order of the checks
// is the order in which a user meets the messages. A field not copied to `out` would be lost on
// save.
AppResult<storage::SupplierFields> check_supplier_fields(const storage::SupplierFields& in) {
  storage::SupplierFields out;
  RV_ASSIGN(out.name, clean_text_input(in.name, 120, "Name"));
  if (out.name.empty()) return std::unexpected(validation_error("Supplier name is required"));

  out.gstin = tidy_gstin(in.gstin);
  if (!out.gstin.empty() && !is_valid_gstin(out.gstin)) {
    return std::unexpected(validation_error("GSTIN must be 15 characters, like 32ABCDE1234F1Z5"));
  }
  out.state_code = std::string(domain::trim_unicode(in.state_code));
  // The GSTIN wins over a typed state: "27ABCDE1234F1Z5" with state "29" gives "27". Cutting two
  // characters is in range because the GSTIN has passed its check by now.
  if (!out.gstin.empty()) out.state_code = out.gstin.substr(0, 2);
  // An empty code is accepted, so a supplier may have neither GSTIN nor state.
  if (!out.state_code.empty() && !domain::gst_state_name(out.state_code)) {
    return std::unexpected(validation_error("Unknown GST state code"));
  }

  if (in.credit_days < 0 || in.credit_days > 365) {
    return std::unexpected(validation_error("Credit days must be 0 to 365"));
  }
  out.credit_days = in.credit_days;

  out.email = std::string(domain::trim_unicode(in.email));
  if (!out.email.empty() &&
      (out.email.find('@') == std::string::npos || out.email.size() > kMaxEmailBytes)) {
    return std::unexpected(validation_error("Email doesn't look right"));
  }

  RV_ASSIGN(out.contact_person, clean_text_input(in.contact_person, 80, "Contact person"));
  auto phone = domain::normalize_phone(in.phone);
  if (!phone) return std::unexpected(domain_error_prefixed(phone.error()));
  out.phone = std::move(*phone);
  RV_ASSIGN(out.address, clean_text_input(in.address, 300, "Address"));
  RV_ASSIGN(std::string dl_no, clean_text_input(in.dl_no, 120, "Drug licence"));
  out.dl_no = upper_ascii(std::move(dl_no));
  RV_ASSIGN(out.notes, clean_text_input(in.notes, 500, "Notes"));
  return out;
}

// The audit note is handed to in_transaction along with the write, so the two belong to the same
// transaction.
AppResult<storage::RowId> write_supplier(storage::Db& db, const Actor& actor,
                                         const SupplierSave& save) {
  if (save.key) {
    const storage::RowId id = save.key->id;
    return in_transaction(db,
                          AuditNote{actor.user_id, "suppliers.update", storage::supplier_entity(id),
                                    nlohmann::json{{"active", save.active}}},
                          [&](storage::Db& tx) -> storage::StorageResult<storage::RowId> {
                            // The version the caller last saw goes along; if the row has moved on
                            // since, the update is refused as a conflict.
                            RV_TRY(storage::update_supplier(tx, actor.identity, id, save.key->version,
                                                            save.fields, save.active));
                            return id;
                          });
  }
  // The id is made before the transaction because the audit note, the supplier row and the opening
  // entry all need it.
  const storage::RowId id = storage::new_row_id();
  // A due that wasn't given counts as 0: the audit entry then says 0 and no ledger row is written.
  const domain::Paise due = save.opening_due.value_or(0);
  AuditNote note{actor.user_id, "suppliers.create", storage::supplier_entity(id),
                 nlohmann::json{{"opening_due", due}}};
  return in_transaction(
      db, std::move(note), [&](storage::Db& tx) -> storage::StorageResult<storage::RowId> {
        RV_TRY(storage::insert_supplier(tx, actor.identity, id, save.fields));
        if (due > 0) {
          SupplierLedgerEntry opening{.supplier_id = id,
                                      .entry_date = save.today,
                                      .kind = SupplierLedgerKind::Opening,
                                      .amount = due,
                                      .note = "Due when added"};
          RV_TRY(append_supplier_ledger(tx, actor, opening));
        }
        return id;
      });
}

AppResult<storage::Supplier> save_supplier_checked(AppState& app, const Actor& actor,
                                          const SaveSupplierArgs& in) {
  const std::string today = domain::today_text();
  RV_ASSIGN(storage::SupplierFields fields, check_supplier_fields(in.input));
  if (in.opening_due && *in.opening_due < 0) {
    return std::unexpected(validation_error("Opening due can't be negative"));
  }
  if (in.opening_due && *in.opening_due > domain::kMaxEnteredAmount) {
    return std::unexpected(validation_error("Amount is too large"));
  }
  // An edit leaves its own row out of the duplicate search, or saving a supplier under an
  // unchanged name would clash with itself.
  const std::optional<storage::RowId> own = in.id ? std::optional(in.id->id) : std::nullopt;
  SupplierSave save{in.id, std::move(fields), in.opening_due, today, in.active};

  RV_ASSIGN(DbGuard db, lock_db(app));
  // The lambda catches the early returns of RV_ASSIGN and of the duplicate refusal, so each path
  // still reaches unlock_db below.
  auto saved = [&]() -> AppResult<storage::Supplier> {
    RV_ASSIGN(auto duplicate, read_or_map(storage::find_duplicate_supplier(*db, save.fields.name,
                                                                         save.fields.gstin, own)));
    if (duplicate) {
      return std::unexpected(validation_error(save.fields.gstin.empty()
                                                  ? "A supplier with this name is already saved"
                                                  : "A supplier with this GSTIN is already saved"));
    }
    RV_ASSIGN(storage::RowId id, write_supplier(*db, actor, save));
    return read_or_map(storage::load_supplier(*db, id));
  }();
  unlock_db(std::move(db));
  return saved;
}

}  // namespace rv::app
