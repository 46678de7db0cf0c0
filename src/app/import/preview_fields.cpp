#include "app/import/preview_fields.hpp"

namespace rv::app {

void serialize_preview_sample_field(wire::ObjectWriter& object, std::span<const SheetRow> rows) {
  wire::ArrayWriter sample(object.key("sample"));
  for (const SheetRow& row : rows) wire::write_value(sample.element(), row.cells);
  sample.close();
}

}  // namespace rv::app
