#pragma once
// The GSTR-1 and GSTR-3B returns of a month or quarter as JSON for the GST portal's offline
// tool: every object a sorted map, amounts in rupees; built under the database lock, written
// without it and audited as "reports.gst_json".
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/wire/reader.hpp"
#include "app/wire/wire_enums.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// Paise as rupees, rounded to two places (11800 -> 118.0).
nlohmann::json rupee_amount(std::int64_t paise);
// Basis points as a percentage: an integer when whole (1200 -> 12), else a real (250 -> 2.5).
nlohmann::json rate_percent(std::int64_t bp);

// The caller holds the database lock for both.
AppResult<nlohmann::json> build_gstr1_json(storage::Db& db, std::string_view from, std::string_view to,
                                           std::string_view gstin, std::string_view state_code,
                                           std::string_view period);
AppResult<nlohmann::json> build_gstr3b_json(storage::Db& db, std::string_view from, std::string_view to,
                                            std::string_view gstin, std::string_view period);

struct GstReturnArgs {
  GstReturnKind form = GstReturnKind::Gstr1;
  std::string from;
  std::string to;
  std::string path;
};

// gst_return_json (the row checks reports_finance). In order: "Save as a .json file"; a
// regular registration with a GSTIN; "From date is not valid", "To date is not valid"; one
// month or quarter from a first day ("Choose one return period: a month (or a quarter), from
// its first day"). Then the return under the lock, the file, and the audit entry.
AppResult<void> gst_return_json(AppState& app, const Actor& actor, const GstReturnArgs& args);

}  // namespace rv::app

namespace rv::app::wire {
// form, from, to, path (all required).
template <> const RecordSpec<GstReturnArgs>& WireRecord<GstReturnArgs>::layout();
}  // namespace rv::app::wire
