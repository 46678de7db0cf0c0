#pragma once
// What the stock ledger and the Schedule X register say about one stock move.
#include <string>
#include <string_view>

#include "storage/reports/stock_move_rows.hpp"

namespace rv::app {

// "Opening stock", "Purchase", …, "Movement" for a kind it does not know.
std::string_view movement_label(std::string_view kind);

// The document behind a move: "Bill …", "Return …", "GRN … · supplier", "Debit note … ·
// supplier", "Count …", or "" when there is none or it is not found.
std::string move_document_text(const storage::MoveDocument& document);

}  // namespace rv::app
