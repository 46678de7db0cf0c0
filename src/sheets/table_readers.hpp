#pragma once
// The two halves behind read_table_file, for it and its tests: separated text, and workbooks.
// Both apply the row limit and give rows as SheetRow promises; neither looks at the path.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/sheet_error.hpp"
#include "sheets/sheet_table.hpp"

namespace rv::sheets {

// Text: a UTF-8 byte-order mark dropped; not UTF-8 is read as ISO-8859-1; the separator (",",
// ";", tab or "|") chosen from the first non-blank line that holds one of them (among the
// first 30 non-blank lines; none: "|"); quoted fields may hold separators, line breaks and
// doubled quotes. A line ends at LF, CR LF or a lone CR.
// BadRecord for a quoted field that never closes (numbered among the records).
SheetResult<std::vector<SheetRow>> read_text_rows(std::string_view bytes);

// The separator the text path picks from the first non-blank line of decoded text that holds
// any of the four, so a title line above the table does not decide it.
char choose_separator(std::string_view text);

// A workbook of any of the four formats, told from its content.
SheetResult<SheetTable> read_workbook(std::span<const std::uint8_t> bytes,
                                      const std::optional<std::string>& sheet);

}  // namespace rv::sheets
