#pragma once
// The JSON writers of a posted bill's records: the bill object (the "sale" of a bill detail),
// its lines (also the "line" of each quote line) and its payments (by the SalePayment layout
// of app/wire/line_inputs.hpp). Keys in declaration order, absent values null.
#include <string>

#include "storage/sales/sale.hpp"

namespace rv::storage {

// id, bill_no, bill_date, created_at, by_name, status, party, supply, totals, paid, credit,
// pharmacist_name, pharmacist_reg, schedule_reason, cancel_reason, cancelled_at, version.
void serialize_sale(std::string& out, const Sale& sale);
// medicine_id, batch_id, name, manufacturer, hsn, schedule, pack_size, pack_unit, loose_unit,
// batch_no, expiry, units, mrp, rate, cost, discount_bp, gst_bp, calc, returned_units.
void serialize_sale_line(std::string& out, const SaleLine& line);

// Beside the records, so that the wire writer and write_result find them.
inline void write_value(std::string& out, const Sale& sale) { serialize_sale(out, sale); }
inline void write_value(std::string& out, const SaleLine& line) { serialize_sale_line(out, line); }

}  // namespace rv::storage
