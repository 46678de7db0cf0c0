#pragma once
// Adding and editing a supplier: one operation checks and normalises the fields, refuses a
// duplicate by GSTIN or name and writes the row (with a new supplier's opening due as its
// first ledger row) and the audit entry in one transaction, then answers the supplier as read
// back.
#include <optional>
#include <string>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"
#include "storage/suppliers/supplier.hpp"

namespace rv::app {

// save_supplier's arguments.
struct SaveSupplierArgs {
  std::optional<storage::SupplierKey> id;  // none: a new supplier
  storage::SupplierFields input;
  bool active = true;                        // used for an edit only
  std::optional<domain::Paise> opening_due;  // used for a new supplier only
};

// What write_supplier writes: checked and normalised fields.
struct SupplierSave {
  std::optional<storage::SupplierKey> key;
  storage::SupplierFields fields;
  std::optional<domain::Paise> opening_due;
  std::string today;  // the opening row's entry date
  bool active = true;
};

// The fields as stored, or the first refusal (Validation), in this order: name ("Name is too
// long (max 120)", "Supplier name is required"); GSTIN ("GSTIN must be 15 characters, like
// 32ABCDE1234F1Z5"); state code, taken from a valid GSTIN ("Unknown GST state code"); credit
// days ("Credit days must be 0 to 365"); email ("Email doesn't look right"); contact person
// (max 80); phone ("invalid input: Phone number doesn't look right — use the 10-digit
// number"); address (max 300); drug licence (max 120, upper-cased); notes (max 500).
AppResult<storage::SupplierFields> check_supplier_fields(const storage::SupplierFields& fields);

// One transaction: update_row with the expected version, `active` added, and
// "suppliers.update" {active}; or insert_row, the opening ledger row when the due is above 0,
// and "suppliers.create" {opening_due}. Answers the supplier's id. The caller holds the lock.
AppResult<storage::RowId> write_supplier(storage::Db& db, const Actor& actor,
                                         const SupplierSave& save);

// The body of save_supplier (the guard, purchases_write, is the caller's): the field checks,
// the opening due ("Opening due can't be negative", "Amount is too large"), then under one
// hold of the database lock the duplicate rule ("A supplier with this GSTIN is already saved"
// / "A supplier with this name is already saved"), the write and the read-back.
AppResult<storage::Supplier> save_supplier_checked(AppState& app, const Actor& actor,
                                          const SaveSupplierArgs& in);

}  // namespace rv::app
