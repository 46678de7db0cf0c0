#pragma once
// The khata, its promises and reminders: the rows written, and the reads of a customer's
// balance, a payment found by its request id or its row id, the open promise, the live
// promises, the khata board's choice of customers, each customer's ledger in the order it was
// written and a statement's rows. The caller holds the database lock; the writers run inside
// the caller's transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "storage/customers/customer.hpp"
#include "storage/customers/khata.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// The khata row with the id the caller made. The table's checks (mode, kind, the customer's
// existence, one row per request id) fail the insert.
StorageResult<void> append_khata_row(Db& db, const InstallIdentity& identity, const RowId& id,
                                     const KhataEntry& entry);
// A new promise of the customer to pay `amount` (0: none stated) by `promised_on`.
StorageResult<void> insert_khata_promise(Db& db, const InstallIdentity& identity, const RowId& customer_id,
                                         std::string_view promised_on, domain::Paise amount, std::string_view note);
// The customer's live promises soft-deleted; how many there were.
StorageResult<std::int64_t> delete_khata_promises(Db& db, const InstallIdentity& identity,
                                                  const RowId& customer_id);
// One reminder row: the customer and the balance the reminder named.
StorageResult<void> insert_khata_reminder(Db& db, const InstallIdentity& identity, const RowId& customer_id,
                                          domain::Paise balance);

// The sum of the customer's rows; 0 without rows (also for an id that names no customer).
StorageResult<domain::Paise> read_khata_balance(Db& db, const RowId& customer_id);

// The payment row that carries a request id, whichever customer it is for.
struct KhataRequestHit {
  RowId id;
  RowId customer_id;
};
StorageResult<std::optional<KhataRequestHit>> find_khata_by_request(Db& db, const RowId& request_id);

// A payment row as its receipt shows it; the amount is the money received (positive).
struct KhataPayment {
  std::string receipt_no;  // '' when none
  std::string date;
  domain::Paise amount = 0;
  domain::PaymentMode mode = domain::PaymentMode::Cash;
  std::string note;
  RowId customer_id;
};
// The payment row of this id, or none (also for a row of another kind). A stored mode outside
// the known texts fails the read.
StorageResult<std::optional<KhataPayment>> load_khata_payment(Db& db, const RowId& row_id);

struct KhataPromise {
  RowId id;
  std::string promised_on;   // "%Y-%m-%d"
  domain::Paise amount = 0;  // 0: no amount stated
  std::string note;
  std::int64_t created_at = 0;
};

// The open-promise statement, prepared once per board and used with find_open_promise.
StorageResult<Stmt> prepare_open_promise(Db& db);
// The customer's newest live promise with no payment row of the customer written strictly
// after it (by created_at), or none.
StorageResult<std::optional<KhataPromise>> find_open_promise(Stmt& stmt, std::string_view customer_id);

// The ids of the customer's live promises, read in full.
StorageResult<std::vector<RowId>> list_live_khata_promises(Db& db, const RowId& customer_id);

// Whether a customer of this id is live, active or not.
StorageResult<bool> customer_is_live(Db& db, const RowId& customer_id);

// The khata board's customers: every live customer who owes more than 0 or has a payment dated
// on or after `since`, at most `limit`, by name (ASCII case ignored).
StorageResult<std::vector<Customer>> choose_khata_board_customers(Db& db, std::string_view since,
                                                                  std::int64_t limit);

// One khata row as a walk over a customer's ledger needs it.
struct KhataWalkRow {
  std::string entry_date;
  domain::Paise amount = 0;
  bool payment = false;
};
// The ledger statement, prepared once per board and used with read_khata_walk.
StorageResult<Stmt> prepare_khata_walk(Db& db);
// The customer's rows in the order they were written (created_at, then rowid).
StorageResult<std::vector<KhataWalkRow>> read_khata_walk(Stmt& stmt, std::string_view customer_id);

// One khata row as a statement shows it, with the number of the document behind it. The kind
// and the mode are the stored texts (mode '' when none), read by the caller.
struct KhataStatementLine {
  std::string date;
  std::int64_t at = 0;
  std::string kind;
  domain::Paise amount = 0;
  std::string mode;
  std::string note;
  std::string reference;  // receipt, bill or return number, else ''
  std::optional<RowId> sale_id;
  std::optional<std::string> by_name;
};
// The sum of the customer's rows dated before `from`.
StorageResult<domain::Paise> read_khata_opening(Db& db, const RowId& customer_id, std::string_view from);
// The customer's rows dated within the period (either end '' for open), by date, then as
// written.
StorageResult<std::vector<KhataStatementLine>> load_khata_statement_lines(Db& db, const RowId& customer_id,
                                                                          std::string_view from,
                                                                          std::string_view to);

}  // namespace rv::storage
