// build_report: the catalogue entry of the key builds it.
#include "app/reports/report_catalogue.hpp"

namespace rv::app {

AppResult<ReportResult> build_report(storage::Db& db, std::string_view key, const ReportParams& params,
                                     const ShopSettings& settings, const Actor&, const std::string& today) {
  const CatalogueEntry* entry = find_report(key);
  if (!entry) return std::unexpected(validation_error("Unknown report"));
  return entry->build(db, ReportContext{key, params, settings, today});
}

}  // namespace rv::app
