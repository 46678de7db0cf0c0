#pragma once
// The JSON writer of a saved sale return: the answer of a return, the return print's "ret"
// and each of a bill's "returns". Keys in declaration order, absent values null.
#include <string>

#include "storage/sales/sale_return.hpp"

namespace rv::storage {

// id, return_no, return_date, created_at, by_name, sale_id, bill_no, bill_date, credit_note,
// reason, totals, to_khata, refunded, refund_mode, lines.
void serialize_sale_return(std::string& out, const SaleReturn& ret);
inline void write_value(std::string& out, const SaleReturn& ret) { serialize_sale_return(out, ret); }

}  // namespace rv::storage
