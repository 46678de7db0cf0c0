#pragma once
// The `customers` table: its rows as added and changed, and every read of a Customer. One select
// list (customer_columns) and one row mapper serve the loader, the customer list, the billing
// search and the khata board, so a customer looks the same wherever it is shown. The caller
// holds the database lock; the writers run inside the caller's transaction and nothing here
// begins or commits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/audit.hpp"
#include "storage/customers/customer.hpp"
#include "storage/rows.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

inline constexpr std::string_view kCustomersTable = "customers";

// The balance of customer `c` as kept beside the khata; 0 for one without khata rows.
inline constexpr std::string_view kCustomerBalanceSql =
    "coalesce((SELECT b.balance FROM customer_balances b WHERE b.customer_id = c.id), 0)";

// The customer's row, as audit entries name it.
AuditEntity customer_entity(const RowId& id);

// The 13 columns of a Customer in field order, ending with "FROM customers c".
std::string_view customer_columns();

// Reads the current row of a statement selecting customer_columns(). A stored id that is no
// UUID fails as a conversion of its column.
StorageResult<Customer> map_customer_row(const Stmt& stmt);
// The next customer of the statement, or none at the end.
StorageResult<std::optional<Customer>> next_customer_row(Stmt& stmt);
// Every row of a bound statement; the first failure drops what was read and is the answer.
StorageResult<std::vector<Customer>> collect_customer_rows(Stmt& stmt);

// A live customer, active or not. None: NotFound "customer".
StorageResult<Customer> load_customer(Db& db, const RowId& id);

// Another live, active customer whose name equals `name` after ASCII lower-casing and whose
// stored phone equals `phone` (an empty phone matches an empty phone); `own` is left out.
StorageResult<std::optional<RowId>> find_duplicate_customer(
    Db& db, std::string_view name, std::string_view phone,
    const std::optional<RowId>& own);

// The ASCII digits of the text, in order.
std::string keep_digits(std::string_view text);

// The customer row with the id the caller made.
StorageResult<void> insert_customer(Db& db, const InstallIdentity& identity, const RowId& id,
                                    const CustomerFields& fields);
// A customer's fields, with the version the user saw (Conflict otherwise; NotFound "customers"
// when it is gone).
StorageResult<void> update_customer(Db& db, const InstallIdentity& identity, const RowId& id, std::int64_t version,
                                    const CustomerFields& fields);

// The customer list: search by phone prefix or name, the dues filter, a page of at most 500,
// the number matching, and the shop's dues totals (whatever the filter).
StorageResult<CustomerPage> query_customer_page(Db& db, const CustomerQuery& query);

// The billing screen's quick search: at most 30 active customers, latest visit first.
StorageResult<std::vector<Customer>> search_counter_customers(Db& db,
                                                                       std::string_view q);

}  // namespace rv::storage
