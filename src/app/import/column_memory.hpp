#pragma once
// What the program remembers per supplier in the meta store, so the next invoice file from the
// same supplier needs less work: the column choices of the last file read (offered again when
// the next file has the same column titles), and the item matches the user confirmed (this
// supplier's item text stands for that medicine). Both are compact JSON texts. The callers
// hold the database lock around every read and write of these values.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/base/app_error.hpp"
#include "app/wire/line_inputs.hpp"
#include "app/wire/reader.hpp"
#include "app/wire/wire_enums.hpp"
#include "app/wire/writer.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

struct SavedCols {
  std::string signature;          // the header signature of the file they were made for
  std::vector<ColumnMap> columns; // as the user last confirmed them
  DateOrder date_order = DateOrder::Dmy;
  bool operator==(const SavedCols&) const = default;
};

// "purchase_import_cols:{}" and "purchase_import_alias:{}" with the supplier's id.
std::string purchase_cols_key(const storage::RowId& supplier_id);
std::string purchase_alias_key(const storage::RowId& supplier_id);

// Stores {"signature":…,"columns":[{"field":…,"column":…}…],"date_order":…} under the key,
// replacing what was there. A meta failure is returned unchanged.
storage::StorageResult<void> save_column_map(storage::Db& db, std::string_view key,
                                             const SavedCols& saved);
// The stored choices, or none. A value that does not read as SavedCols (object, or array in
// field order) is the JSON StorageError with the reader's reason.
storage::StorageResult<std::optional<SavedCols>> load_column_map(storage::Db& db,
                                                                 std::string_view key);
// The saved choices when their signature is byte for byte the file's, else none.
std::optional<SavedCols> match_saved_columns(std::optional<SavedCols> saved,
                                             std::string_view signature);

// ---- remembered item matches ---------------------------------------------------------------

inline constexpr std::size_t kMaxRememberedMatches = 5000;
inline constexpr std::size_t kMaxMatchesPerRequest = 300;

struct RememberedMatch {
  storage::RowId medicine_id;
  std::int64_t at = 0;  // UTC ms when it was remembered
  bool operator==(const RememberedMatch&) const = default;
};
// Item name key (make_name_key of the supplier's item text) -> the medicine.
using PurchaseMatches = std::map<std::string, RememberedMatch, std::less<>>;

struct PurchaseMatch {
  std::string item;  // the item cell as the supplier's file had it
  storage::RowId medicine_id;
  bool operator==(const PurchaseMatch&) const = default;
};

// The stored matches, or none. {"name key": ["medicine uuid", at], …}; a key given twice takes
// the later value. Anything else is the JSON StorageError ("UUID parsing failed: {}", …).
storage::StorageResult<std::optional<PurchaseMatches>> load_purchase_matches(storage::Db& db,
                                                                             std::string_view key);
// Compact JSON of the matches.
std::string purchase_matches_json(const PurchaseMatches& matches);

// Adds the matches at time `now`, each replacing any earlier one of its name key; items whose
// key is empty are passed over; `check_medicine` must accept each medicine (its refusal is the
// answer and nothing is changed). Over 5,000 keys, the newest 5,000 stay. More than 300
// matches: Validation "Too many matches at once".
AppResult<void> merge_purchase_matches(
    PurchaseMatches& stored, std::span<const PurchaseMatch> matches, std::int64_t now,
    const std::function<AppResult<void>(const storage::RowId&)>& check_medicine);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<SavedCols>& WireRecord<SavedCols>::layout();
template <> const RecordSpec<PurchaseMatch>& WireRecord<PurchaseMatch>::layout();
}  // namespace rv::app::wire
