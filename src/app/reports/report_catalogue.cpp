/*
 * Holds the fixed table of reports and decides which of them a user may see. Both rules find their
 * row through find_report: report_visible_for_role then judges by role,
 * report_allowed_for_gst_mode by registration. list_visible_reports walks the table, keeps the
 * rows that pass both and copies them into ReportInfo values that own their text, which layout()
 * describes for JSON. The table is constexpr, so pointers and views into it stay valid for the
 * whole run.
 */
#include "app/reports/report_catalogue.hpp"

#include <algorithm>

#include "app/reports/report_builders.hpp"

namespace rv::app {
namespace {

using domain::Role;

constexpr std::array<std::string_view, 2> kRange{kNeedsRange, ""};
constexpr std::array<std::string_view, 2> kDays{kNeedsDays, ""};
constexpr std::array<std::string_view, 2> kNone{kNeedsNone, ""};
// The one set with two kinds, used by stock_ledger. Its order is kept in the JSON, medicine before
// range.
constexpr std::array<std::string_view, 2> kMedicineRange{kNeedsMedicine, kNeedsRange};

// Rows may share a builder: h1_register and h_register both use schedule_register, and three
// GSTR-1 rows use gstr1_documents_report, with the key in ReportContext to tell which was asked
// for. Keys must be unique, since find_report stops at the first match. The group texts are
// compared again in the two rules below, so a row with a new spelling would be open to admin only
// and would pass the GST rule in every mode.
constexpr CatalogueEntry kCatalogue[] = {
    {"sales_register", sales_register,
     "Sales register", "Sales", kRange, "Every bill with tax, paid and khata"},
    {"sales_by_day", sales_by_day,
     "Daily sales", "Sales", kRange, "Bills, returns and net sales per day"},
    {"sales_by_item", sales_by_item,
     "Medicine-wise sales", "Sales", kRange, "Units and value sold per medicine, net of returns"},
    {"margin", margin_report,
     "Margin by medicine", "Sales", kRange, "Sales before tax against cost (cost-viewing roles)"},
    {"sales_by_customer", sales_by_customer,
     "Customer-wise sales", "Sales", kRange, "Billing, khata given and dues per customer"},
    {"sales_by_prescriber", sales_by_prescriber,
     "Sales by doctor", "Sales", kRange, "Bills written against each prescriber"},
    {"sales_by_user", sales_by_user,
     "Staff-wise billing", "Sales", kRange, "Bills and takings per staff member"},
    {"returns_register", returns_register,
     "Sales returns", "Sales", kRange, "Every return with refund and khata credit"},
    {"payment_mix", payment_mix,
     "Takings by mode", "Money", kRange,
     "Cash, UPI, card and khata per day, with collections and refunds"},
    {"khata_dues", khata_dues,
     "Khata dues", "Money", kNone, "Customers who owe, with last bill and payment"},
    {"supplier_dues", supplier_dues,
     "Supplier dues", "Money", kNone, "What the shop owes each supplier"},
    {"purchase_register", purchase_register,
     "Purchase register", "Purchases", kRange, "Every supplier bill with tax"},
    {"purchase_by_supplier", purchase_by_supplier,
     "Supplier-wise purchases", "Purchases", kRange, "Buying, returns and net per supplier"},
    {"purchase_by_item", purchase_by_item,
     "Medicine-wise purchases", "Purchases", kRange,
     "Packs, free goods and value bought per medicine"},
    {"debit_notes", debit_notes,
     "Purchase returns (debit notes)", "Purchases", kRange,
     "Goods sent back, and whether credit came"},
    {"stock_value", stock_value,
     "Stock value", "Stock", kNone, "On hand per medicine at MRP (and at cost)"},
    {"near_expiry", near_expiry,
     "Near expiry", "Stock", kDays, "Batches expired or expiring within the days chosen"},
    {"slow_movers", slow_movers,
     "Slow movers", "Stock", kDays, "In stock but not sold for the days chosen"},
    {"low_stock", low_stock,
     "Low stock / reorder", "Stock", kNone, "At or below the reorder level"},
    {"stock_ledger", stock_ledger,
     "Medicine stock ledger", "Stock", kMedicineRange, "Every movement of one medicine"},
    {"write_offs", write_offs,
     "Write-offs", "Stock", kRange, "Stock written off, with reasons"},
    {"h1_register", schedule_register,
     "Schedule H1 register", "Registers", kRange,
     "H1 sales with patient, address and doctor (Rule 65)"},
    {"h_register", schedule_register,
     "Schedule H register", "Registers", kRange, "Schedule H sales with prescription details"},
    {"x_register", x_register,
     "Schedule X / narcotics register", "Registers", kRange,
     "Receipts, issues and balance per Schedule X medicine"},
    {"gstr1_b2b", gstr1_documents_report,
     "GSTR-1 \u00B7 B2B invoices", "GST", kRange, "Sales to GST-registered buyers"},
    {"gstr1_b2cl", gstr1_documents_report,
     "GSTR-1 \u00B7 B2C large", "GST", kRange,
     "Inter-state sales to unregistered buyers over \u20B91 lakh"},
    {"gstr1_b2cs", gstr1_b2cs,
     "GSTR-1 \u00B7 B2C small", "GST", kRange,
     "Other sales to unregistered buyers, by state and rate"},
    {"gstr1_cdnr", gstr1_documents_report,
     "GSTR-1 \u00B7 Credit notes (registered)", "GST", kRange,
     "Returns from GST-registered buyers"},
    {"gstr1_hsn", gstr1_hsn,
     "GSTR-1 \u00B7 HSN summary", "GST", kRange, "Outward supplies by HSN and rate"},
    {"gstr1_exempt", gstr1_exempt,
     "GSTR-1 \u00B7 Nil / exempt", "GST", kRange, "0% supplies"},
    {"gstr1_docs", gstr1_docs,
     "GSTR-1 \u00B7 Documents issued", "GST", kRange, "Number ranges and cancelled documents"},
    {"gstr3b", gstr3b_report,
     "GSTR-3B summary", "GST", kRange, "Tax on sales, input credit and net payable"},
    {"cmp08", cmp08_report,
     "Composition \u00B7 CMP-08", "GST", kRange,
     "Quarterly tax on turnover, and purchases for GSTR-4"},
};

// The main role and the extra roles count alike, so a Store user with Pharmacist as an extra
// passes for both.
bool has_role(const Actor& actor, Role role) {
  return actor.role == role || std::ranges::find(actor.extra_roles, role) != actor.extra_roles.end();
}

}  // namespace

std::span<const CatalogueEntry> report_catalogue() { return kCatalogue; }

// A linear scan over a few dozen rows. The pointer aims into the static table, so the caller does
// not own it.
const CatalogueEntry* find_report(std::string_view key) {
  for (const CatalogueEntry& entry : kCatalogue) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

// Rights add up over roles, because each test asks has_role afresh: Store alone gets 4 Purchases,
// 6 Stock and supplier_dues, 11 in all, and Pharmacist as an extra role adds the 3 Registers. The
// GST mode plays no part here.
bool report_visible_for_role(const Actor& actor, std::string_view key) {
  const CatalogueEntry* entry = find_report(key);
  if (!entry) return false;
  const bool admin = has_role(actor, Role::Admin);
  if (entry->group == "Registers") return admin || has_role(actor, Role::Pharmacist);
  // supplier_dues sits in the Money group, so it is named by key; payment_mix and khata_dues in
  // that group stay with admin.
  if (entry->group == "Purchases" || entry->group == "Stock" || entry->key == "supplier_dues") {
    return admin || has_role(actor, Role::Store);
  }
  return admin;
}

// An unknown key gets true, as this rule refuses only rows of the GST group.
// report_visible_for_role is the one that rejects such a key, so a caller needs both answers.
bool report_allowed_for_gst_mode(std::string_view key, GstMode mode) {
  const CatalogueEntry* entry = find_report(key);
  if (!entry || entry->group != "GST") return true;
  switch (mode) {
    case GstMode::Unregistered: return false;
    case GstMode::Regular: return key != "cmp08";
    case GstMode::Composition: return key == "cmp08";
  }
  // Reached only by a mode value that none of the cases names; a GST report is then refused.
  return false;
}

// Chosen by mode alone, so the sentence fits only after report_allowed_for_gst_mode has said
// false. Under Regular the one report refused is cmp08, hence the mention of composition dealers.
std::string_view gst_mode_refusal(GstMode mode) {
  switch (mode) {
    case GstMode::Unregistered: return "GST returns aren't needed \u2014 the shop is not registered for GST";
    case GstMode::Regular: return "This report is for composition dealers";
    case GstMode::Composition: return "Composition dealers file CMP-08 and GSTR-4, not this return";
  }
  return "";
}

std::vector<ReportInfo> list_visible_reports(const Actor& actor, GstMode mode) {
  std::vector<ReportInfo> out;
  for (const CatalogueEntry& entry : kCatalogue) {
    if (!report_visible_for_role(actor, entry.key) || !report_allowed_for_gst_mode(entry.key, mode)) continue;
    ReportInfo info{std::string(entry.key), std::string(entry.title), std::string(entry.group), {},
                    std::string(entry.description)};
    // A slot that matches no ReportNeed name gives no value and is skipped, so a row with one kind
    // lists just one.
    for (std::string_view need : entry.needs) {
      if (auto kind = wire::enum_from_name<ReportNeed>(need)) info.needs.push_back(*kind);
    }
    out.push_back(std::move(info));
  }
  return out;
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<ReportInfo>& WireRecord<ReportInfo>::layout() {
  using I = ReportInfo;
  // Built once, on the first call. The fields are written in this order.
  static const RecordSpec<I> s{"ReportInfo",
                               {answer("key", &I::key), answer("title", &I::title), answer("group", &I::group),
                                answer("needs", &I::needs), answer("description", &I::description)}};
  return s;
}

}  // namespace rv::app::wire
