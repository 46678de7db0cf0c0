#pragma once
// One-key field writers that several results share: each writes its key and its value at the
// current place of an object being written (ObjectWriter adds the comma). Keys and the order
// inside each block are fixed; empty lists are [] and absent values null.
//
// The list writers for returned lines, return totals and statement rows are templates over
// the row records that their stores define; a row only needs members named like the keys.
#include <optional>
#include <string_view>
#include <vector>

#include "app/settings/shop_settings.hpp"
#include "storage/sales/sale.hpp"
#include "app/wire/reader.hpp"
#include "app/wire/wire_enums.hpp"
#include "app/wire/writer.hpp"
#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "domain/totals.hpp"

namespace rv::app::wire {
// gross, discount, taxable, cgst, sgst, igst, exact, round_off, grand_total.
template <>
const RecordSpec<domain::DocTotals>& WireRecord<domain::DocTotals>::layout();
// gross, discount, taxable, cgst, sgst, igst, total.
template <>
const RecordSpec<domain::LineCalc>& WireRecord<domain::LineCalc>::layout();
}  // namespace rv::app::wire

namespace rv::app {

// "party": the twelve BillParty keys in their declaration order.
void serialize_party_field(wire::ObjectWriter& object, const storage::BillParty& party);
// "totals": gross, discount, taxable, cgst, sgst, igst, exact, round_off, grand_total.
void serialize_doc_totals_field(wire::ObjectWriter& object, const domain::DocTotals& totals);
// "calc": gross, discount, taxable, cgst, sgst, igst, total.
void serialize_line_calc_field(wire::ObjectWriter& object, const domain::LineCalc& calc);
// `key`: the mode's name, or null.
void serialize_optional_payment_mode_field(wire::ObjectWriter& object, std::string_view key,
                                           const std::optional<domain::PaymentMode>& mode);
// "shop": the whole settings record.
void serialize_shop_field(wire::ObjectWriter& object, const ShopSettings& settings);

void serialize_doc_status_field(wire::ObjectWriter& object, DocStatus status);        // "status"
void serialize_supply_field(wire::ObjectWriter& object, domain::Supply supply);       // "supply"
void serialize_schedule_field(wire::ObjectWriter& object, domain::Schedule schedule); // "schedule"
void serialize_count_scope_field(wire::ObjectWriter& object, CountScope scope);       // "scope"
void serialize_count_status_field(wire::ObjectWriter& object, CountStatus status);    // "status"
void serialize_po_status_field(wire::ObjectWriter& object, PoStatus status);          // "status"
void serialize_delivery_field(wire::ObjectWriter& object, Delivery delivery);         // "delivery"
void serialize_rx_source_field(wire::ObjectWriter& object, RxSource source);          // "source"
void serialize_rx_status_field(wire::ObjectWriter& object, RxStatus status);          // "status"
void serialize_date_order_field(wire::ObjectWriter& object, DateOrder order);         // "date_order"
void serialize_schedule_policy_field(wire::ObjectWriter& object, SchedulePolicy policy);  // "schedule_policy"
void serialize_gst_mode_field(wire::ObjectWriter& object, GstMode mode);              // "gst_mode"

// "totals" of a sale return: gross, discount, taxable, cgst, sgst, igst, round_off, total.
template <class Totals>
void serialize_return_totals_field(wire::ObjectWriter& object, const Totals& t) {
  wire::ObjectWriter block(object.key("totals"));
  block.field("gross", t.gross).field("discount", t.discount).field("taxable", t.taxable);
  block.field("cgst", t.cgst).field("sgst", t.sgst).field("igst", t.igst);
  block.field("round_off", t.round_off).field("total", t.total);
  block.close();
}

// "lines" of a sale return: line (u32), medicine_id, batch_id, name, batch_no, units,
// restock, then the "calc" block.
template <class Line>
void serialize_return_lines_field(wire::ObjectWriter& object, const std::vector<Line>& lines) {
  wire::write_array(object.key("lines"), lines, [](std::string& out, const Line& l) {
    wire::ObjectWriter row(out);
    row.field("line", static_cast<std::uint32_t>(l.line));
    row.field("medicine_id", l.medicine_id).field("batch_id", l.batch_id);
    row.field("name", l.name).field("batch_no", l.batch_no);
    row.field("units", static_cast<std::int64_t>(l.units)).field("restock", static_cast<bool>(l.restock));
    serialize_line_calc_field(row, l.calc);
    row.close();
  });
}

// "rows" of a khata statement: date, at, kind (KhataKind), amount, mode (PaymentMode or null),
// note, reference, sale_id (or null), balance, by_name (or null).
template <class Row>
void serialize_statement_rows_field(wire::ObjectWriter& object, const std::vector<Row>& rows) {
  wire::write_array(object.key("rows"), rows, [](std::string& out, const Row& r) {
    wire::ObjectWriter row(out);
    row.field("date", r.date).field("at", static_cast<std::int64_t>(r.at));
    row.field("kind", r.kind).field("amount", static_cast<std::int64_t>(r.amount));
    serialize_optional_payment_mode_field(row, "mode", r.mode);
    row.field("note", r.note).field("reference", r.reference).field("sale_id", r.sale_id);
    row.field("balance", static_cast<std::int64_t>(r.balance)).field("by_name", r.by_name);
    row.close();
  });
}

// "batches": id, medicine_id, batch_no, expiry, mfg_date (or null), mrp, sale, cost (or null
// where the command withholds costs), qty_units, version, created_at.
template <class Batch>
void serialize_batches_field(wire::ObjectWriter& object, const std::vector<Batch>& batches) {
  wire::write_array(object.key("batches"), batches, [](std::string& out, const Batch& b) {
    wire::ObjectWriter row(out);
    row.field("id", b.id).field("medicine_id", b.medicine_id);
    row.field("batch_no", b.batch_no).field("expiry", b.expiry).field("mfg_date", b.mfg_date);
    row.field("mrp", static_cast<std::int64_t>(b.mrp)).field("sale", static_cast<std::int64_t>(b.sale));
    row.field("cost", b.cost).field("qty_units", static_cast<std::int64_t>(b.qty_units));
    row.field("version", static_cast<std::int64_t>(b.version));
    row.field("created_at", static_cast<std::int64_t>(b.created_at));
    row.close();
  });
}

// The fields below embed records whose own writers live with those records. Each element is
// written by the record's writer `void serialize_xxx(std::string& out, const Record&)`, found
// beside the record type (argument-dependent lookup).

// "returns": each SaleReturn by serialize_sale_return, in the order held; [] when empty.
template <class SaleReturn>
void serialize_returns_field(wire::ObjectWriter& object, const std::vector<SaleReturn>& returns) {
  wire::write_array(object.key("returns"), returns,
                    [](std::string& out, const SaleReturn& r) { serialize_sale_return(out, r); });
}
template <class SaleReturn>
void serialize_sale_returns_field(wire::ObjectWriter& object,
                                  const std::vector<SaleReturn>& returns) {
  serialize_returns_field(object, returns);
}

// "rx": each RxImage by serialize_rx_image, in the order held; [] when empty.
template <class RxImage>
void serialize_rx_images_field(wire::ObjectWriter& object, const std::vector<RxImage>& images) {
  wire::write_array(object.key("rx"), images,
                    [](std::string& out, const RxImage& i) { serialize_rx_image(out, i); });
}

// "lines" of a repeat bill: each {"medicine": the Medicine by serialize_medicine, "units"}.
template <class RepeatLine>
void serialize_repeat_lines_field(wire::ObjectWriter& object,
                                  const std::vector<RepeatLine>& lines) {
  wire::write_array(object.key("lines"), lines, [](std::string& out, const RepeatLine& l) {
    wire::ObjectWriter row(out);
    serialize_medicine(row.key("medicine"), l.medicine);
    row.field("units", static_cast<std::int64_t>(l.units));
    row.close();
  });
}

// "closed": the day's DayClose by serialize_day_close, or null when the day is not closed.
template <class DayClose>
void serialize_closed_field(wire::ObjectWriter& object, const std::optional<DayClose>& closed) {
  std::string& out = object.key("closed");
  if (closed) {
    serialize_day_close(out, *closed);
  } else {
    wire::write_null(out);
  }
}

// "customer": the Customer by serialize_customer.
template <class Customer>
void serialize_customer_field(wire::ObjectWriter& object, const Customer& customer) {
  serialize_customer(object.key("customer"), customer);
}

}  // namespace rv::app
