#include "app/import/preview_fields.hpp"

namespace rv::app {

void write_preview_sample(std::string& out, std::span<const SheetRow> rows) {
  wire::ArrayWriter sample(out);
  for (const SheetRow& row : rows) wire::write_value(sample.element(), row.cells);
  sample.close();
}

void serialize_preview_sample_field(wire::ObjectWriter& object, std::span<const SheetRow> rows) {
  write_preview_sample(object.key("sample"), rows);
}

}  // namespace rv::app
