#include "app/wire/result_fields.hpp"

namespace rv::app::wire {

template <>
const RecordSpec<domain::DocTotals>& WireRecord<domain::DocTotals>::layout() {
  using T = domain::DocTotals;
  static const RecordSpec<T> s{"DocTotals",
                               {answer("gross", &T::gross), answer("discount", &T::discount),
                                answer("taxable", &T::taxable), answer("cgst", &T::cgst), answer("sgst", &T::sgst),
                                answer("igst", &T::igst), answer("exact", &T::exact),
                                answer("round_off", &T::round_off), answer("grand_total", &T::grand_total)}};
  return s;
}

template <>
const RecordSpec<domain::LineCalc>& WireRecord<domain::LineCalc>::layout() {
  using C = domain::LineCalc;
  static const RecordSpec<C> s{"LineCalc",
                               {answer("gross", &C::gross), answer("discount", &C::discount),
                                answer("taxable", &C::taxable), answer("cgst", &C::cgst), answer("sgst", &C::sgst),
                                answer("igst", &C::igst), answer("total", &C::total)}};
  return s;
}

}  // namespace rv::app::wire

namespace rv::app {

void serialize_party_field(wire::ObjectWriter& object, const storage::BillParty& p) {
  wire::ObjectWriter block(object.key("party"));
  block.field("customer_id", p.customer_id)
      .field("customer_name", p.customer_name)
      .field("customer_phone", p.customer_phone)
      .field("customer_address", p.customer_address)
      .field("customer_gstin", p.customer_gstin)
      .field("customer_state", p.customer_state)
      .field("patient_name", p.patient_name)
      .field("patient_address", p.patient_address)
      .field("prescriber_id", p.prescriber_id)
      .field("prescriber_name", p.prescriber_name)
      .field("prescriber_reg", p.prescriber_reg)
      .field("rx_note", p.rx_note);
  block.close();
}

void serialize_doc_totals_field(wire::ObjectWriter& object, const domain::DocTotals& t) {
  wire::write_result(object.key("totals"), t);
}

void serialize_line_calc_field(wire::ObjectWriter& object, const domain::LineCalc& c) {
  wire::write_result(object.key("calc"), c);
}

void serialize_optional_payment_mode_field(wire::ObjectWriter& object, std::string_view key,
                                           const std::optional<domain::PaymentMode>& mode) {
  object.field(key, mode);
}

void serialize_shop_field(wire::ObjectWriter& object, const ShopSettings& settings) {
  serialize_shop_settings(object.key("shop"), settings);
}

void serialize_doc_status_field(wire::ObjectWriter& o, DocStatus v) { o.field("status", v); }
void serialize_supply_field(wire::ObjectWriter& o, domain::Supply v) { o.field("supply", v); }
void serialize_schedule_field(wire::ObjectWriter& o, domain::Schedule v) { o.field("schedule", v); }
void serialize_count_scope_field(wire::ObjectWriter& o, CountScope v) { o.field("scope", v); }
void serialize_count_status_field(wire::ObjectWriter& o, CountStatus v) { o.field("status", v); }
void serialize_po_status_field(wire::ObjectWriter& o, PoStatus v) { o.field("status", v); }
void serialize_delivery_field(wire::ObjectWriter& o, Delivery v) { o.field("delivery", v); }
void serialize_rx_source_field(wire::ObjectWriter& o, RxSource v) { o.field("source", v); }
void serialize_rx_status_field(wire::ObjectWriter& o, RxStatus v) { o.field("status", v); }
void serialize_date_order_field(wire::ObjectWriter& o, DateOrder v) { o.field("date_order", v); }
void serialize_schedule_policy_field(wire::ObjectWriter& o, SchedulePolicy v) {
  o.field("schedule_policy", v);
}
void serialize_gst_mode_field(wire::ObjectWriter& o, GstMode v) { o.field("gst_mode", v); }

}  // namespace rv::app
