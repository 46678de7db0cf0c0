#pragma once
// A customer's account for a period, as shown on the customer's page and printed for the
// customer: the balance brought forward, the period's rows in date order with their document
// numbers and running balance, the debits, the credits and the closing balance.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/settings/shop_settings.hpp"
#include "app/wire/wire_enums.hpp"
#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "storage/customers/customer.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

struct KhataStatementRow {
  std::string date;
  std::int64_t at = 0;
  KhataKind kind = KhataKind::Adjust;
  domain::Paise amount = 0;
  std::optional<domain::PaymentMode> mode;  // none when stored ''
  std::string note;
  std::string reference;  // receipt, bill or return number, else ''
  std::optional<storage::RowId> sale_id;
  domain::Paise balance = 0;  // running balance after this row
  std::optional<std::string> by_name;
};

struct KhataStatement {
  storage::Customer customer;  // balance over all rows, whatever the period
  std::string from;   // '' = from the beginning
  std::string to;     // '' = up to now
  domain::Paise opening = 0;
  std::vector<KhataStatementRow> rows;
  domain::Paise closing = 0;
  domain::Paise debits = 0;
  domain::Paise credits = 0;  // a positive number
};

// khata_statement's and statement_print's arguments.
struct StatementArgs {
  storage::RowId customer_id;
  std::string from;
  std::string to;
};

// Trimmed; empty is an open end; otherwise exactly "YYYY-MM-DD" of a real calendar date, so
// the text comparisons with stored dates stay right. Refusal: Validation "{label} is not a date".
AppResult<std::string> check_statement_date(std::string_view text, std::string_view label);

// The statement over the accepted dates (both ends inclusive). The caller holds the database
// lock. A missing customer: NotFound "customer"; a stored kind or mode outside the known texts
// fails the read; a running sum that leaves 64 bits: Domain "Amount is too large".
storage::StorageResult<KhataStatement> load_khata_statement(storage::Db& db,
                                                            const storage::RowId& customer_id,
                                                            std::string_view from,
                                                            std::string_view to);

// The body of khata_statement (the guard, customers_read, is the caller's): the two dates
// ("From", then "To"), then the statement under the database lock. Writes nothing.
AppResult<KhataStatement> khata_statement(AppState& app, const Actor& actor,
                                          const StatementArgs& in);

struct StatementPrint {
  KhataStatement statement;
  ShopSettings shop;
  std::string printed_by;
  std::string today;
};

// One transaction: the audit entry "customers.statement" {from, to}.
AppResult<void> audit_statement_print(storage::Db& db, const Actor& actor,
                                      const storage::RowId& customer_id, std::string_view from,
                                      std::string_view to);

// The body of statement_print (the guard, customers_read, is the caller's): the dates, the
// settings, then under one hold of the lock the statement, the printing user's name and the
// audit entry; a failure before the entry writes nothing, and the print fails when the entry
// cannot be written.
AppResult<StatementPrint> build_statement_print(AppState& app, const Actor& actor,
                                                const StatementArgs& in);

}  // namespace rv::app
