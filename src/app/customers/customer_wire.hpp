#pragma once
// The JSON forms of the customer and khata records: the readers of the commands' arguments
// (layouts in customer_wire.cpp) and the writers of their answers (compact, fixed key order).
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/customers/customer.hpp"
#include "app/customers/customer_save.hpp"
#include "app/customers/khata_collect.hpp"
#include "app/customers/khata_statement.hpp"
#include "app/wire/reader.hpp"

namespace rv::app {

// id, name, phone, address, gstin, state_code, credit_limit, notes, active, version, balance,
// last_bill_at, last_reminded_at.
void serialize_customer(std::string& out, const Customer& customer);
std::string serialize_customers(const std::vector<Customer>& customers);
// rows, total, total_due, with_dues.
std::string serialize_customer_page(const CustomerPage& page);
// customer, from, to, opening, rows, closing, debits, credits.
void serialize_khata_statement(std::string& out, const KhataStatement& statement);
// receipt_no, date, amount, mode, note, customer, shop, received_by.
std::string serialize_khata_receipt(const KhataReceipt& receipt);
// statement, shop, printed_by, today.
std::string serialize_statement_print(const StatementPrint& print);

// A customer's (id, version): a two-element array [UUID text, integer].
struct CustomerKeyPair {
  using value_type = CustomerKey;
  static wire::ReadResult<CustomerKey> read(const nlohmann::json& value);
};

}  // namespace rv::app

namespace rv::app::wire {
template <>
const RecordSpec<CustomerQuery>& WireRecord<CustomerQuery>::layout();
template <>
const RecordSpec<CustomerFields>& WireRecord<CustomerFields>::layout();
template <>
const RecordSpec<CollectInput>& WireRecord<CollectInput>::layout();
}  // namespace rv::app::wire
