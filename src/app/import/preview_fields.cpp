/*
 * Writes a preview's sample rows as an array of arrays, one inner array per row.
 */
#include "app/import/preview_fields.hpp"

namespace rv::app {

void write_preview_sample(std::string& out, std::span<const SheetRow> rows) {
  wire::ArrayWriter sample(out);
  for (const SheetRow& row : rows) wire::write_value(sample.element(), row.cells);
  sample.close();
}

}  // namespace rv::app
