#include "app/customers/customer_wire.hpp"

#include "app/auth/user_wire.hpp"
#include "app/wire/result_fields.hpp"
#include "app/wire/writer.hpp"

namespace rv::app {

namespace wire {

template <>
const RecordSpec<CustomerQuery>& WireRecord<CustomerQuery>::layout() {
  static const RecordSpec<CustomerQuery> s{
      "CustomerQuery",
      {
          field<Text>("q", Presence::Defaulted, &CustomerQuery::q),
          field<Flag>("dues_only", Presence::Defaulted, &CustomerQuery::dues_only),
          field<I64>("limit", Presence::Defaulted, &CustomerQuery::limit),
          field<I64>("offset", Presence::Defaulted, &CustomerQuery::offset),
      }};
  return s;
}

template <>
const RecordSpec<CustomerFields>& WireRecord<CustomerFields>::layout() {
  static const RecordSpec<CustomerFields> s{
      "CustomerFields",
      {
          field<Text>("name", Presence::Defaulted, &CustomerFields::name),
          field<Text>("phone", Presence::Defaulted, &CustomerFields::phone),
          field<Text>("address", Presence::Defaulted, &CustomerFields::address),
          field<Text>("gstin", Presence::Defaulted, &CustomerFields::gstin),
          field<Text>("state_code", Presence::Defaulted, &CustomerFields::state_code),
          field<I64>("credit_limit", Presence::Defaulted, &CustomerFields::credit_limit),
          field<Text>("notes", Presence::Defaulted, &CustomerFields::notes),
      }};
  return s;
}

template <>
const RecordSpec<CollectInput>& WireRecord<CollectInput>::layout() {
  static const RecordSpec<CollectInput> s{
      "CollectInput",
      {
          field<Id>("request_id", Presence::Required, &CollectInput::request_id),
          field<Id>("customer_id", Presence::Required, &CollectInput::customer_id),
          field<I64>("amount", Presence::Required, &CollectInput::amount),
          field<Enum<domain::PaymentMode>>("mode", Presence::Required, &CollectInput::mode),
          field<Text>("note", Presence::Defaulted, &CollectInput::note),
      }};
  return s;
}

}  // namespace wire

wire::ReadResult<CustomerKey> CustomerKeyPair::read(const nlohmann::json& value) {
  // The same [id, version] pair as an account's key.
  auto key = read_user_key(value);
  if (!key) return std::unexpected(std::move(key).error());
  if (!*key)
    return std::unexpected(wire::invalid_type(wire::describe_found(value), "a tuple of size 2"));
  return CustomerKey{(*key)->id, (*key)->version};
}

void serialize_customer(std::string& out, const Customer& c) {
  wire::ObjectWriter object(out);
  object.field("id", c.id).field("name", c.name).field("phone", c.phone);
  object.field("address", c.address).field("gstin", c.gstin).field("state_code", c.state_code);
  object.field("credit_limit", c.credit_limit).field("notes", c.notes).field("active", c.active);
  object.field("version", c.version).field("balance", c.balance);
  object.field("last_bill_at", c.last_bill_at).field("last_reminded_at", c.last_reminded_at);
  object.close();
}

std::string serialize_customers(const std::vector<Customer>& customers) {
  std::string out;
  wire::write_array(out, customers,
                    [](std::string& o, const Customer& c) { serialize_customer(o, c); });
  return out;
}

std::string serialize_customer_page(const CustomerPage& page) {
  std::string out;
  wire::ObjectWriter object(out);
  wire::write_array(object.key("rows"), page.rows,
                    [](std::string& o, const Customer& c) { serialize_customer(o, c); });
  object.field("total", page.total)
      .field("total_due", page.total_due)
      .field("with_dues", page.with_dues);
  object.close();
  return out;
}

void serialize_khata_statement(std::string& out, const KhataStatement& st) {
  wire::ObjectWriter object(out);
  serialize_customer_field(object, st.customer);
  object.field("from", st.from).field("to", st.to).field("opening", st.opening);
  serialize_statement_rows_field(object, st.rows);
  object.field("closing", st.closing).field("debits", st.debits).field("credits", st.credits);
  object.close();
}

std::string serialize_khata_receipt(const KhataReceipt& r) {
  std::string out;
  wire::ObjectWriter object(out);
  object.field("receipt_no", r.receipt_no).field("date", r.date).field("amount", r.amount);
  object.field("mode", r.mode).field("note", r.note);
  serialize_customer_field(object, r.customer);
  serialize_shop_field(object, r.shop);
  object.field("received_by", r.received_by);
  object.close();
  return out;
}

std::string serialize_statement_print(const StatementPrint& p) {
  std::string out;
  wire::ObjectWriter object(out);
  serialize_khata_statement(object.key("statement"), p.statement);
  serialize_shop_field(object, p.shop);
  object.field("printed_by", p.printed_by).field("today", p.today);
  object.close();
  return out;
}

}  // namespace rv::app
