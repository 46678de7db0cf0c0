#pragma once
// What importing a stock list would do, line by line: the medicines it would create or refer
// to, the batches and loose units it would bring in and their value at MRP, and every line
// that is wrong or left aside. Writes nothing; import_plan answers its summary and
// import_commit plans again under the lock in which it writes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/import/import_file.hpp"
#include "app/import/stock_import_settings.hpp"
#include "app/wire/reader.hpp"
#include "app/wire/wire_enum.hpp"
#include "domain/dates.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/medicines/medicine.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

enum class IssueLevel : std::uint8_t { Error, Warning, Skipped };

struct ImportIssue {
  std::uint32_t line = 0;
  IssueLevel level = IssueLevel::Error;
  std::string name;  // the line's trimmed name cell; empty when none
  std::string message;
  bool operator==(const ImportIssue&) const = default;
};

struct PlannedMedicine {
  storage::MedicineFields fields;             // checked, of the medicine's first line
  std::optional<storage::RowId> medicine_id;  // an active medicine already on the list
  std::int64_t pack_size = 1;                 // the new one's, or the stored one's
};

struct PlannedBatch {
  std::size_t medicine = 0;  // index into planned_medicines
  std::string batch_no;      // upper case, at most 40 characters
  domain::Date expiry;
  domain::Paise mrp_paise = 0;   // per pack
  domain::Paise sale_paise = 0;  // per pack; the MRP without a selling-price column
  std::optional<domain::Paise> cost_paise;  // none without a cost column or cost rights
  std::int64_t units = 0;  // repeated lines of the batch added together
};

inline constexpr std::size_t kMaxImportDataRows = 20'000;
inline constexpr std::size_t kMaxListedIssues = 500;

struct ImportPlan {
  std::uint32_t data_rows = 0;
  std::uint32_t new_medicines = 0;
  std::uint32_t existing_medicines = 0;
  std::uint32_t batches = 0;
  std::int64_t units = 0;
  std::int64_t value_mrp = 0;  // paise; saturates rather than overflows
  std::uint32_t expired_batches = 0;
  std::uint32_t errors = 0;
  std::uint32_t warnings = 0;
  std::uint32_t skipped = 0;
  std::vector<ImportIssue> issues;  // the first 500
  std::uint32_t issues_total = 0;
  std::vector<std::string> notes;
  // For the commit.
  std::vector<PlannedMedicine> planned_medicines;
  std::vector<PlannedBatch> planned_batches;
  std::uint32_t left_out = 0;  // lines ended by an error
};

// Plans the data rows (line above header_line) under the caller's database lock with two
// reads: the active medicines and the live batch identities. Fails only on those reads, "No
// rows below the header line" and "That file has more than 20000 rows. Split it into smaller
// files."; every other problem is an issue of its line. A new medicine whose barcode a live
// medicine or an earlier line of the file already carries is an error of its line, so that
// the commit never meets the barcode index.
AppResult<ImportPlan> plan_stock_import(storage::Db& db, const std::vector<SheetRow>& rows,
                                        const ImportSettings& settings, const domain::Date& today,
                                        bool sees_costs);

// Σ units × MRP ÷ pack size over the batches (a pack below 2 counts as 1, each quotient cut
// toward zero), in 128 bits and held at the int64 limits.
std::int64_t batches_value_mrp(const std::vector<PlannedBatch>& batches,
                               const std::vector<PlannedMedicine>& medicines);

}  // namespace rv::app

namespace rv::app::wire {
template <>
struct WireEnum<IssueLevel> {
  static constexpr auto names = std::to_array<std::string_view>({"error", "warning", "skipped"});
};
template <> const RecordSpec<ImportIssue>& WireRecord<ImportIssue>::layout();
// The summary only.
template <> const RecordSpec<ImportPlan>& WireRecord<ImportPlan>::layout();
}  // namespace rv::app::wire
