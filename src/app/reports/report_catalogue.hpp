#pragma once
// The thirty-three reports in display order, each with its builder, and the two rules that
// decide which of them a user sees: by the user's roles, and by the shop's GST registration.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/guards.hpp"
#include "app/reports/report_runner.hpp"
#include "app/reports/report_table.hpp"
#include "app/settings/shop_settings.hpp"
#include "app/wire/reader.hpp"
#include "domain/enums.hpp"

namespace rv::app {

// The parameter kinds of `needs`.
inline constexpr std::string_view kNeedsRange = "range";
inline constexpr std::string_view kNeedsDays = "days";
inline constexpr std::string_view kNeedsMedicine = "medicine";
inline constexpr std::string_view kNeedsNone = "none";

struct ReportContext {
  std::string_view key;
  const ReportParams& params;
  const ShopSettings& settings;
  const std::string& today;  // the business date, "%Y-%m-%d"
};

// Builds one report on the connection whose lock the runner holds, and only reads.
using ReportBuilder = AppResult<ReportResult>(storage::Db& db, const ReportContext& context);

struct CatalogueEntry {
  std::string_view key;
  ReportBuilder& build;  // a reference, so no entry can be written without its builder
  std::string_view title;
  std::string_view group;  // "Sales", "Money", "Purchases", "Stock", "Registers", "GST"
  std::array<std::string_view, 2> needs;  // the second is "" except for stock_ledger
  std::string_view description;

  bool needs_kind(std::string_view kind) const { return needs[0] == kind || needs[1] == kind; }
};

// A parameter kind of `needs` as the front end reads it.
enum class ReportNeed : std::uint8_t { Range, Days, Medicine, None };

// The catalogue entry as the front end reads it.
struct ReportInfo {
  std::string key;
  std::string title;
  std::string group;
  std::vector<ReportNeed> needs;
  std::string description;
};

std::span<const CatalogueEntry> report_catalogue();
// The entry of exactly this key (byte for byte), or null.
const CatalogueEntry* find_report(std::string_view key);

// Registers: admin or pharmacist; Purchases and Stock: admin or store; supplier_dues: admin or
// store; every other report: admin. A key outside the catalogue: false.
bool report_visible_for_role(const Actor& actor, std::string_view key);
// Non-GST reports always; GST reports: none when unregistered, all but cmp08 when regular,
// only cmp08 under composition.
bool report_allowed_for_gst_mode(std::string_view key, GstMode mode);
// The sentence that refuses a GST report the registration does not allow.
std::string_view gst_mode_refusal(GstMode mode);
// Entries passing both rules, in catalogue order.
std::vector<ReportInfo> list_visible_reports(const Actor& actor, GstMode mode);

}  // namespace rv::app

namespace rv::app::wire {
template <>
struct WireEnum<ReportNeed> {
  static constexpr auto names = std::to_array<std::string_view>({kNeedsRange, kNeedsDays, kNeedsMedicine, kNeedsNone});
};
template <> const RecordSpec<ReportInfo>& WireRecord<ReportInfo>::layout();
}  // namespace rv::app::wire
