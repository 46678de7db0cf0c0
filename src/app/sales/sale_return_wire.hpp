#pragma once
// The JSON writer of a saved sale return: id, return_no, return_date, created_at, by_name,
// sale_id, bill_no, bill_date, credit_note, reason, totals, to_khata, refunded, refund_mode
// (or null), lines. Answers post_return, is the "ret" of a return print and each element of a
// bill's "returns".
#include <string>

#include "storage/sales/sale_return.hpp"

namespace rv::storage {

void serialize_sale_return(std::string& out, const SaleReturn& ret);
inline void write_value(std::string& out, const SaleReturn& ret) { serialize_sale_return(out, ret); }

}  // namespace rv::storage
