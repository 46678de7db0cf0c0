/*
 * Declares explicit specialisations of WireRecord::layout, whose bodies are in customer_wire.cpp.
 * C++ requires such a declaration to be visible before the first use that would instantiate the
 * template for that type, so code that reads or writes one of these records should include this
 * header. A new record needs a declaration here and a definition there.
 */
#pragma once
// The wire layouts of the customer and khata records and of their commands' arguments. One
// layout per record serves reading and writing alike.
#include "app/customers/customer_reads.hpp"
#include "app/customers/customer_save.hpp"
#include "app/customers/khata_collect.hpp"
#include "app/customers/khata_ledger.hpp"
#include "app/customers/khata_promises.hpp"
#include "app/customers/khata_statement.hpp"
#include "app/wire/reader.hpp"
#include "storage/customers/customer.hpp"

namespace rv::app::wire {
// Embedded by the page, statement and receipt layouts, so its keys appear in all of them.
template <>
const RecordSpec<storage::Customer>& WireRecord<storage::Customer>::layout();
template <>
const RecordSpec<storage::CustomerPage>& WireRecord<storage::CustomerPage>::layout();
template <>
const RecordSpec<storage::CustomerQuery>& WireRecord<storage::CustomerQuery>::layout();
template <>
const RecordSpec<storage::CustomerFields>& WireRecord<storage::CustomerFields>::layout();
template <>
const RecordSpec<CollectInput>& WireRecord<CollectInput>::layout();
template <>
const RecordSpec<KhataStatementRow>& WireRecord<KhataStatementRow>::layout();
template <>
const RecordSpec<KhataStatement>& WireRecord<KhataStatement>::layout();
template <>
const RecordSpec<KhataReceipt>& WireRecord<KhataReceipt>::layout();
// Contains a whole KhataStatement, and through it a Customer.
template <>
const RecordSpec<StatementPrint>& WireRecord<StatementPrint>::layout();

// From here on come the argument records of the commands, where the records above are the data
// they carry or return.
template <>
const RecordSpec<ListCustomersArgs>& WireRecord<ListCustomersArgs>::layout();
template <>
const RecordSpec<GetCustomerArgs>& WireRecord<GetCustomerArgs>::layout();
template <>
const RecordSpec<SearchCustomersArgs>& WireRecord<SearchCustomersArgs>::layout();
// id (absent or null for a new customer, else [id, version]), input, opening_due (optional).
template <>
const RecordSpec<SaveCustomerArgs>& WireRecord<SaveCustomerArgs>::layout();
template <>
const RecordSpec<StatementArgs>& WireRecord<StatementArgs>::layout();
// Holds one CollectInput under the key input.
template <>
const RecordSpec<CollectKhataArgs>& WireRecord<CollectKhataArgs>::layout();
template <>
const RecordSpec<AdjustKhataArgs>& WireRecord<AdjustKhataArgs>::layout();
template <>
const RecordSpec<KhataPromiseArgs>& WireRecord<KhataPromiseArgs>::layout();
template <>
const RecordSpec<CustomerIdArgs>& WireRecord<CustomerIdArgs>::layout();
}  // namespace rv::app::wire
