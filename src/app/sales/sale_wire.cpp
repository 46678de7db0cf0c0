#include "app/sales/sale_wire.hpp"

#include "app/wire/result_fields.hpp"
#include "app/wire/writer.hpp"

namespace rv::storage {

void serialize_sale(std::string& out, const Sale& s) {
  app::wire::ObjectWriter o(out);
  o.field("id", s.id).field("bill_no", s.bill_no).field("bill_date", s.bill_date);
  o.field("created_at", s.created_at).field("by_name", s.by_name);
  app::serialize_doc_status_field(o, s.status);
  app::serialize_party_field(o, s.party);
  app::serialize_supply_field(o, s.supply);
  app::serialize_doc_totals_field(o, s.totals);
  o.field("paid", s.paid).field("credit", s.credit);
  o.field("pharmacist_name", s.pharmacist_name).field("pharmacist_reg", s.pharmacist_reg);
  o.field("schedule_reason", s.schedule_reason).field("cancel_reason", s.cancel_reason);
  o.field("cancelled_at", s.cancelled_at).field("version", s.version);
  o.close();
}

void serialize_sale_line(std::string& out, const SaleLine& l) {
  app::wire::ObjectWriter o(out);
  o.field("medicine_id", l.medicine_id).field("batch_id", l.batch_id);
  o.field("name", l.name).field("manufacturer", l.manufacturer).field("hsn", l.hsn);
  app::serialize_schedule_field(o, l.schedule);
  o.field("pack_size", l.pack_size).field("pack_unit", l.pack_unit).field("loose_unit", l.loose_unit);
  o.field("batch_no", l.batch_no).field("expiry", l.expiry).field("units", l.units);
  o.field("mrp", l.mrp).field("rate", l.rate).field("cost", l.cost);
  o.field("discount_bp", l.discount_bp).field("gst_bp", l.gst_bp);
  app::serialize_line_calc_field(o, l.calc);
  o.field("returned_units", l.returned_units);
  o.close();
}

}  // namespace rv::storage
