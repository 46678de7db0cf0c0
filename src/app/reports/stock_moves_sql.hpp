#pragma once
// What the stock ledger and the Schedule X register say about one stock move `s`.
#include <string>
#include <string_view>

namespace rv::app {

// The document behind a move, as text: "Bill …", "Return …", "GRN … · supplier", "Debit note …
// · supplier", "Count …", or ''.
inline constexpr std::string_view kMoveReferenceSql =
    "coalesce(CASE s.ref_entity\n"
    "  WHEN 'sales' THEN (SELECT 'Bill ' || x.bill_no ||\n"
    "      CASE WHEN x.patient_name <> '' THEN ' \u00B7 ' || x.patient_name\n"
    "           WHEN x.customer_name <> '' THEN ' \u00B7 ' || x.customer_name ELSE '' END\n"
    "    FROM sales x WHERE x.id = s.ref_id)\n"
    "  WHEN 'sale_returns' THEN (SELECT 'Return ' || x.return_no FROM sale_returns x WHERE x.id = s.ref_id)\n"
    "  WHEN 'purchases' THEN (SELECT 'GRN ' || x.grn_no || ' \u00B7 ' || x.supplier_name\n"
    "    FROM purchases x WHERE x.id = s.ref_id)\n"
    "  WHEN 'purchase_returns' THEN (SELECT 'Debit note ' || x.dn_no || ' \u00B7 ' || x.supplier_name\n"
    "    FROM purchase_returns x WHERE x.id = s.ref_id)\n"
    "  WHEN 'stock_counts' THEN (SELECT 'Count ' || x.count_no FROM stock_counts x WHERE x.id = s.ref_id)\n"
    "  END, '')";

// A move's business date.
inline constexpr std::string_view kMoveDateSql = "date(s.created_at / 1000 + 19800, 'unixepoch')";

// "Opening stock", "Purchase", …, "Movement" for a kind it does not know.
std::string_view movement_label(std::string_view kind);

}  // namespace rv::app
