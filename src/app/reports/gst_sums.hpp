#pragma once
// The sums every GST summary is drawn from, and the place of supply as the GST tables word it.
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"
#include "storage/reports/gst_report_rows.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

using storage::TaxSums;

struct GstSums {
  TaxSums outward;    // taxable supplies net of returns
  TaxSums nil_rated;  // at 0 % or without GST: taxable only
  TaxSums itc;        // purchases less debit notes
  TaxSums payable;    // outward less itc, head by head; taxable 0
};

AppResult<GstSums> gst_sums(storage::Db& db, std::string_view from, std::string_view to);

// "{code}-{state name}" of the code, or of `fallback` when the code is empty.
std::string place_of_supply_text(std::string_view code, std::string_view fallback);

}  // namespace rv::app
