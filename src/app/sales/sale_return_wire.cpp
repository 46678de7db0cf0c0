#include "app/sales/sale_return_wire.hpp"

#include "app/wire/result_fields.hpp"
#include "app/wire/writer.hpp"

namespace rv::storage {

void serialize_sale_return(std::string& out, const SaleReturn& r) {
  app::wire::ObjectWriter o(out);
  o.field("id", r.id).field("return_no", r.return_no).field("return_date", r.return_date);
  o.field("created_at", r.created_at).field("by_name", r.by_name);
  o.field("sale_id", r.sale_id).field("bill_no", r.bill_no).field("bill_date", r.bill_date);
  o.field("credit_note", r.credit_note).field("reason", r.reason);
  app::serialize_return_totals_field(o, r.totals);
  o.field("to_khata", r.to_khata).field("refunded", r.refunded);
  app::serialize_optional_payment_mode_field(o, "refund_mode", r.refund_mode);
  app::serialize_return_lines_field(o, r.lines);
  o.close();
}

}  // namespace rv::storage
