/*
 * Turns entered customer fields into a stored row in three stages. check_customer_fields builds a
 * cleaned copy without touching the database, save_customer_checked takes the lock and looks for a
 * duplicate, and save_customer_record writes the row with its audit note in one transaction. The
 * lock is held from the duplicate search to the read-back, so nobody else who takes it can add the
 * same customer in between.
 */
#include "app/customers/customer_save.hpp"

#include <nlohmann/json.hpp>

#include "app/customers/khata_ledger.hpp"
#include "app/base/mapped.hpp"
#include "app/base/text_input.hpp"
#include "app/base/transaction.hpp"
#include "app/settings/shop_settings_checks.hpp"
#include "domain/checks.hpp"
#include "domain/dates.hpp"
#include "domain/state_codes.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/customers/customer_store.hpp"

namespace rv::app {

using storage::Customer;
using storage::customer_entity;
using storage::CustomerFields;
using storage::find_duplicate_customer;
using storage::load_customer;

// Fills a fresh copy and returns at the first refusal, so a caller gets either fully tidied fields
// or an error, and its input stays unchanged.
AppResult<CustomerFields> check_customer_fields(const CustomerFields& in) {
  CustomerFields out;
  RV_ASSIGN(out.name, clean_text_input(in.name, 120, "Name"));
  if (out.name.empty()) return std::unexpected(validation_error("Customer name is required"));

  out.gstin = tidy_gstin(in.gstin);
  if (!out.gstin.empty() && !is_valid_gstin(out.gstin)) {
    return std::unexpected(validation_error("GSTIN must be 15 characters, like 32ABCDE1234F1Z5"));
  }
  out.state_code = std::string(domain::trim_unicode(in.state_code));
  // A GSTIN still set here has passed the check, so its first two characters replace whatever
  // state code was sent: 32ABCDE1234F1Z5 gives 32 even when 07 came in. The lookup below still
  // runs on the result, which is how a GSTIN starting with 99 is refused.
  if (out.gstin.size() == 15) out.state_code = out.gstin.substr(0, 2);
  if (!out.state_code.empty() && !domain::gst_state_name(out.state_code)) {
    return std::unexpected(validation_error("Unknown GST state code"));
  }

  if (in.credit_limit < 0)
    return std::unexpected(validation_error("Khata limit can't be negative"));
  if (in.credit_limit > domain::kMaxEnteredAmount)
    return std::unexpected(amount_over_cap_error("Khata limit"));
  out.credit_limit = in.credit_limit;

  auto phone = domain::normalize_phone(in.phone);
  if (!phone) return std::unexpected(domain_error_prefixed(phone.error()));
  out.phone = std::move(*phone);

  RV_ASSIGN(out.address, clean_text_input(in.address, 300, "Address"));
  RV_ASSIGN(out.notes, clean_text_input(in.notes, 500, "Notes"));
  return out;
}

AppResult<storage::RowId> save_customer_record(storage::Db& db, const Actor& actor,
                                               const CustomerSave& save) {
  if (save.key) {
    const storage::RowId id = save.key->id;
    return in_transaction(db, AuditNote{actor.user_id, "customers.update", customer_entity(id)},
                          [&](storage::Db& tx) -> storage::StorageResult<storage::RowId> {
                            RV_TRY(storage::update_customer(tx, actor.identity, id, save.key->version,
                                                            save.fields));
                            return id;
                          });
  }
  // The id is made before the transaction because the audit note, the customer row and the opening
  // entry must all carry the same one.
  const storage::RowId id = storage::new_row_id();
  // No due given counts as 0: the audit detail then records 0 and no khata row is written.
  const domain::Paise due = save.opening_due.value_or(0);
  AuditNote note{actor.user_id, "customers.create", customer_entity(id),
                 nlohmann::json{{"opening_due", due}}};
  return in_transaction(
      db, std::move(note), [&](storage::Db& tx) -> storage::StorageResult<storage::RowId> {
        RV_TRY(storage::insert_customer(tx, actor.identity, id, save.fields));
        if (due > 0) {
          KhataEntry opening{id,           save.today,   KhataKind::Opening,
                             due,          std::nullopt, "Due when added",
                             std::nullopt, std::nullopt, std::nullopt};
          RV_TRY(append_khata_entry(tx, actor, opening));
        }
        return id;
      });
}

AppResult<Customer> save_customer_checked(AppState& app, const Actor& actor,
                                          const SaveCustomerArgs& in) {
  const std::string today = domain::today_text();
  RV_ASSIGN(CustomerFields fields, check_customer_fields(in.input));
  if (in.opening_due && *in.opening_due < 0) {
    return std::unexpected(validation_error("Opening due can't be negative"));
  }
  if (in.opening_due && *in.opening_due > domain::kMaxEnteredAmount) {
    return std::unexpected(amount_over_cap_error("Opening due"));
  }
  // An edited customer's own id goes to the duplicate search as the one to leave out; otherwise an
  // edit that keeps name and phone would be refused as a duplicate of itself.
  const std::optional<storage::RowId> own = in.id ? std::optional(in.id->id) : std::nullopt;
  CustomerSave save{in.id, std::move(fields), in.opening_due, today};

  RV_ASSIGN(DbGuard db, lock_db(app));
  // The macros return early, so these steps run in a lambda: a refusal ends only the lambda, and
  // unlock_db below is reached on success and failure alike.
  auto saved = [&]() -> AppResult<Customer> {
    RV_ASSIGN(const std::optional<storage::RowId> duplicate,
              read_or_map(find_duplicate_customer(*db, save.fields.name, save.fields.phone, own)));
    if (duplicate) {
      return std::unexpected(
          validation_error("A customer with this name and phone is already saved"));
    }
    RV_ASSIGN(storage::RowId id, save_customer_record(*db, actor, save));
    return read_or_map(load_customer(*db, id));
  }();
  unlock_db(std::move(db));
  return saved;
}

}  // namespace rv::app
