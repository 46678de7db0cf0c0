#pragma once
// The write side of the stock-list import: a plan becomes one transaction (the imports row,
// the new medicines, every batch with its opening move, the audit entry, the saved profile),
// and the saved profiles that the next preview of the same header layout offers again.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/guards.hpp"
#include "app/base/transaction.hpp"
#include "app/import/import_file.hpp"
#include "app/import/stock_import_plan.hpp"
#include "app/import/stock_import_settings.hpp"
#include "app/wire/reader.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// The column choices remembered for one header layout.
struct Profile {
  std::string signature;
  std::string source;
  std::vector<ColumnMap> columns;
  DateOrder date_order = DateOrder::Dmy;
  bool qty_in_units = false;
  std::optional<domain::BasisPoints> default_gst_bp;
  std::string default_hsn;
  std::int64_t saved_at = 0;
  bool operator==(const Profile&) const = default;
};

inline constexpr std::string_view kImportProfilesKey = "import_profiles";
inline constexpr std::size_t kMaxImportProfiles = 20;

// The stored list, newest first; none when nothing is stored; the JSON StorageError when the
// text does not read as a profile list.
storage::StorageResult<std::optional<std::vector<Profile>>> load_import_profiles(storage::Db& db);
storage::StorageResult<void> save_import_profiles(storage::Db& db, const std::vector<Profile>& profiles);
// The stored list, with a value that does not read taken as none: one bad text must not stop
// every import, and the next commit writes a good list over it. `unreadable` gets the reason.
storage::StorageResult<std::vector<Profile>> load_import_profiles_or_none(
    storage::Db& db, std::optional<std::string>& unreadable);

// The source, or "a previous import" when it is empty.
std::string profile_source_label(std::string_view source);
// "3004": the HSN a stock import starts with when no profile matches.
std::string default_import_hsn();

struct ImportCommitResult {
  storage::RowId import_id;
  std::int64_t units = 0;
  std::uint32_t new_medicines = 0;
  std::uint32_t batches = 0;
  std::uint32_t left_out = 0;
};

// Writes the plan on a connection whose lock the caller holds, in one transaction with the
// audit entry "stock.import"; any failure rolls all of it back. `source` is already cleaned.
// The profile of the file's header layout goes first in the saved list (one per signature, at
// most 20); `unreadable` set means the stored list did not read and is replaced.
AppResult<ImportCommitResult> commit_stock_import(storage::Db& db, const Actor& actor,
                                                  std::string_view file_name,
                                                  std::string_view file_sha256,
                                                  std::string_view source,
                                                  const ImportSettings& settings,
                                                  const std::vector<SheetRow>& rows,
                                                  const ImportPlan& plan,
                                                  std::optional<std::string>& unreadable);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<Profile>& WireRecord<Profile>::layout();
}  // namespace rv::app::wire
