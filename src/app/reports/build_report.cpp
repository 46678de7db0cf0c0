// build_report: the catalogue key to its builder.
#include <utility>

#include "app/reports/report_builders.hpp"

namespace rv::app {
namespace {

struct BuilderRow {
  std::string_view key;
  ReportBuilder build;
};

constexpr BuilderRow kBuilders[] = {
    {"sales_register", &sales_register},
    {"sales_by_day", &sales_by_day},
    {"sales_by_item", &sales_by_item},
    {"margin", &margin_report},
    {"sales_by_customer", &sales_by_customer},
    {"sales_by_prescriber", &sales_by_prescriber},
    {"sales_by_user", &sales_by_user},
    {"returns_register", &returns_register},
    {"payment_mix", &payment_mix},
    {"khata_dues", &khata_dues},
    {"supplier_dues", &supplier_dues},
    {"purchase_register", &purchase_register},
    {"purchase_by_supplier", &purchase_by_supplier},
    {"purchase_by_item", &purchase_by_item},
    {"debit_notes", &debit_notes},
    {"stock_value", &stock_value},
    {"near_expiry", &near_expiry},
    {"slow_movers", &slow_movers},
    {"low_stock", &low_stock},
    {"stock_ledger", &stock_ledger},
    {"write_offs", &write_offs},
    {"h1_register", &schedule_register},
    {"h_register", &schedule_register},
    {"x_register", &x_register},
    {"gstr1_b2b", &gstr1_documents_report},
    {"gstr1_b2cl", &gstr1_documents_report},
    {"gstr1_b2cs", &gstr1_b2cs},
    {"gstr1_cdnr", &gstr1_documents_report},
    {"gstr1_hsn", &gstr1_hsn},
    {"gstr1_exempt", &gstr1_exempt},
    {"gstr1_docs", &gstr1_docs},
    {"gstr3b", &gstr3b_report},
    {"cmp08", &cmp08_report},
};

}  // namespace

AppResult<ReportResult> build_report(storage::Db& db, std::string_view key, const ReportParams& params,
                                     const ShopSettings& settings, const Actor&, const std::string& today) {
  for (const BuilderRow& row : kBuilders) {
    if (row.key == key) return row.build(db, ReportContext{key, params, settings, today});
  }
  return std::unexpected(validation_error("Unknown report"));
}

}  // namespace rv::app
