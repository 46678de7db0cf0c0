#pragma once
// Fields that the previews of an import file carry (the stock list's and the supplier
// invoice's).
#include <span>
#include <string>

#include "app/import/sheet_table.hpp"
#include "app/wire/writer.hpp"

namespace rv::app {

// How many rows below the header a preview shows.
inline constexpr std::size_t kPreviewSampleRows = 8;

// Each row's cell texts as an array, as read (not padded to the labels).
void write_preview_sample(std::string& out, std::span<const SheetRow> rows);

}  // namespace rv::app
