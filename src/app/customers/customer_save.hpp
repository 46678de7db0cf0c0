#pragma once
// Adding and editing a customer: one operation checks and normalises the fields, refuses a
// duplicate and writes the row (with a new customer's opening due as its first khata row) and
// the audit entry in one transaction, then answers the customer as read back.
#include <optional>
#include <string>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "domain/money.hpp"
#include "storage/customers/customer.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// save_customer's arguments.
struct SaveCustomerArgs {
  std::optional<storage::CustomerKey> id;  // none: a new customer
  storage::CustomerFields input;
  std::optional<domain::Paise> opening_due;  // used for a new customer only
};

// What save_customer_record writes: checked and normalised fields.
struct CustomerSave {
  std::optional<storage::CustomerKey> key;
  storage::CustomerFields fields;
  std::optional<domain::Paise> opening_due;
  std::string today;  // the opening row's entry date
};

// The fields as stored, or the first refusal (Validation), in this order: name ("Name is too
// long (max 120)", "Customer name is required"); GSTIN ("GSTIN must be 15 characters, like
// 32ABCDE1234F1Z5"); state code, taken from a valid GSTIN ("Unknown GST state code"); khata
// limit ("Khata limit can't be negative", then the cap); phone ("invalid input: Phone number
// doesn't look right — use the 10-digit number"); address (max 300); notes (max 500).
AppResult<storage::CustomerFields> check_customer_fields(const storage::CustomerFields& fields);

// The body of save_customer (the guard, customers_write, is the caller's): the field checks,
// the opening due ("Opening due can't be negative", then the cap; checked on an edit too),
// then under one hold of the database lock the duplicate rule ("A customer with this name and
// phone is already saved"), the write and the read-back. An edit of a gone customer is
// NotFound "customers not found"; an old version Conflict.
AppResult<storage::Customer> save_customer_checked(AppState& app, const Actor& actor,
                                                   const SaveCustomerArgs& in);

// One transaction: update_row with the expected version and "customers.update" {}; or
// insert_row, the opening khata row when the due is above 0, and "customers.create"
// {opening_due}. Answers the customer's id. The caller holds the database lock.
AppResult<storage::RowId> save_customer_record(storage::Db& db, const Actor& actor,
                                               const CustomerSave& save);

}  // namespace rv::app
