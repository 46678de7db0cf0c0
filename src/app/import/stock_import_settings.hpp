#pragma once
// The stock-list import's settings as the import screen sends them, the rights it needs and
// the file it reads again: plan and commit pass require_import_rights (the undo as if adding
// stock), then load_import_rows, both before the database lock is taken.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/import/import_file.hpp"
#include "app/wire/line_inputs.hpp"
#include "app/wire/reader.hpp"
#include "app/wire/wire_enums.hpp"
#include "domain/money.hpp"

namespace rv::app {

struct ImportSettings {
  std::string path;
  std::string file_sha256;  // as the preview answered it
  std::optional<std::string> sheet;
  std::uint32_t header_line = 0;  // 0: no header row, every row is data
  std::vector<ColumnMap> columns;
  DateOrder date_order = DateOrder::Dmy;
  bool add_stock = false;         // batches and quantities too, not only the medicine list
  bool qty_in_units = false;      // quantity and reorder cells count loose units, not packs
  std::optional<domain::BasisPoints> default_gst_bp;  // none: lines without GST are errors
  std::string default_hsn;
  std::string source;
};

// Forbidden "Adding stock needs the Store role or Admin. Untick “add stock” to bring in the
// medicine list only." when stock is to be added and every role of the actor is pharmacist or
// cashier.
AppResult<void> require_stock_role(const Actor& actor, bool add_stock);
// require_permission with catalog_write, then require_stock_role.
AppResult<Actor> require_import_rights(AppState& app, std::string_view token, bool add_stock);
// Whether one of the actor's roles is admin or store (cost prices are shown).
bool actor_sees_costs(const Actor& actor);

struct ImportRows {
  SheetTable table;
  std::string file_sha256;
};

// The settings checked, then the file read again; the first failure wins: "Choose which column
// holds the medicine name"; "Each field can come from one column only"; with add stock "To add
// stock, also choose the {} column{}" (quantity, batch number, expiry, MRP); "GST {}% is not a
// valid rate"; "HSN code must be 4, 6 or 8 digits"; open_import_file's refusals; "The file
// changed after it was checked. Open it again."; read_table_file's refusals. No lock, no
// database.
AppResult<ImportRows> load_import_rows(const ImportSettings& settings);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<ImportSettings>& WireRecord<ImportSettings>::layout();
}  // namespace rv::app::wire
