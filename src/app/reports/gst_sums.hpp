#pragma once
// What every GST report and return file is drawn from: the outward documents of a period (the
// lines of posted bills and of sale returns, returns signed -1) and the four sums of a period.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/frame/app_error.hpp"
#include "app/reports/report_table.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// The common table `o` over ?1 = from and ?2 = to: kind ('sale' or 'return'), doc_id, no, d, sg,
// gstin, party, st, supply, doc_total, gst_bp, hsn, name, units, total, taxable, igst, cgst,
// sgst. A returned line takes the rate and HSN of its bill's line of the same batch (0 and ''
// when there is none). Written at the head of a query, followed by its SELECT.
extern const std::string_view kOutwardDocsSql;
// A bill without a buyer GSTIN, inter-state, over ₹1,00,000.00.
inline constexpr std::string_view kLargeB2cSql =
    "o.gstin = '' AND o.supply = 'inter' AND o.doc_total > 10000000";
// The outward documents followed by `select`, a query over `o`.
std::string outward_query(std::string_view select);
// B2C small with ?3 the shop's state code: supply, state, rate and the four net sums of every
// unregistered taxable line but those of large-B2C bills, returns netted.
std::string b2cs_query();

struct TaxSums {
  std::int64_t taxable = 0;
  std::int64_t igst = 0;
  std::int64_t cgst = 0;
  std::int64_t sgst = 0;
};

struct GstSums {
  TaxSums outward;    // taxable supplies net of returns
  TaxSums nil_rated;  // at 0 % or without GST: taxable only
  TaxSums itc;        // purchases less debit notes
  TaxSums payable;    // outward less itc, head by head; taxable 0
};

// The first row's first four cells of the query (?1 = from, ?2 = to); not integers count 0.
AppResult<TaxSums> query_four_sums(storage::Db& db, std::string_view from, std::string_view to,
                                   std::string_view sql);
AppResult<GstSums> gst_sums(storage::Db& db, std::string_view from, std::string_view to);

// "{code}-{state name}" of the cell's code, or of `fallback` when the cell is no non-empty text.
std::string place_of_supply_text(const ReportCell& cell, std::string_view fallback);

}  // namespace rv::app
