#pragma once
// The vocabulary of import files: which header words name which kind of column, which row
// holds the column titles, the first guess of the column map, the labels shown for columns
// and the header signature by which a supplier's saved columns are recognised again. Pure
// functions of their arguments.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/import/import_file.hpp"
#include "app/import/text_fold.hpp"  // normalize_header_text
#include "app/wire/line_inputs.hpp"
#include "app/wire/wire_enums.hpp"

namespace rv::app {

// The folded header words of one kind (lower-case letters and digits only), in table order.
std::span<const std::string_view> header_words(ColumnField field);

// The kind a header text names: the folded text equals one of a kind's words, the kinds tried
// in ColumnField order. A folded text holding "date" names nothing unless it starts with
// "exp" (Exp. Date is the expiry; Mfg. Date, Bill Date name nothing). Empty: nothing.
std::optional<ColumnField> header_column_kind(std::string_view header);

// Among the first 30 rows: the first whose cells name two or more kinds, one of them the
// name; else the first naming two or more kinds; else the first row. `rows` is not empty.
std::uint32_t detect_header_row(std::span<const SheetRow> rows);

// One entry per column whose label names a kind not taken by a column to its left, in
// column order.
std::vector<ColumnMap> guess_column_map(std::span<const std::string> labels);

// One label per column up to the widest of `rows`: the trimmed header cell, or the column's
// letter label where that is missing or blank.
std::vector<std::string> collect_column_labels(std::span<const SheetRow> rows,
                                               std::span<const std::string> header_cells);

// "Column A" for 0, "Column AA" for 26, "Column AAA" for 702.
std::string column_letter_label(std::size_t index);

// The labels folded and joined with "|": Item Name, Batch, Qty -> "itemname|batch|qty".
std::string make_header_signature(std::span<const std::string> labels);

}  // namespace rv::app
