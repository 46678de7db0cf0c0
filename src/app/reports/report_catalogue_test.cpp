// Which reports each role sees in each kind of shop, and the catalogue's JSON.
#include <gtest/gtest.h>

#include "app/reports/report_catalogue.hpp"

namespace rv::app {
namespace {

using domain::Role;

// The other Actor fields keep their defaults; the rules under test read only role and extra_roles.
Actor as(Role role, std::vector<Role> extras = {}) {
  Actor a;
  a.role = role;
  a.extra_roles = std::move(extras);
  return a;
}

// Keeps the list order, so comparing the keys also checks the catalogue order.
std::vector<std::string> keys(const std::vector<ReportInfo>& list) {
  std::vector<std::string> out;
  for (const auto& info : list) out.push_back(info.key);
  return out;
}

// The group counts add up to the 33 rows: 9 + 3 + 4 + 3 + 8 + 6. A misspelt group would show up as
// a seventh key.
TEST(ReportCatalogue, ThirtyThreeEntriesInSixGroups) {
  std::map<std::string_view, int> groups;
  for (const auto& entry : report_catalogue()) ++groups[entry.group];
  EXPECT_EQ(report_catalogue().size(), 33u);
  EXPECT_EQ(groups, (std::map<std::string_view, int>{
                        {"GST", 9}, {"Money", 3}, {"Purchases", 4}, {"Registers", 3}, {"Sales", 8}, {"Stock", 6}}));
}

TEST(ReportCatalogue, VisibleReportsByRoleAndRegistration) {
  struct Case {
    const char* name;
    Actor actor;
    GstMode mode;
    std::size_t count;
  };
  // The counts follow from the groups. Unregistered drops the 9 GST rows, 33 - 9 = 24; regular
  // drops only cmp08, leaving 32; composition keeps only cmp08 of the nine, 24 + 1 = 25. Store
  // gets 4 + 6 + supplier_dues = 11, and the extra Pharmacist role adds 3 Registers.
  const Case cases[] = {
      {"admin, unregistered", as(Role::Admin), GstMode::Unregistered, 24},
      {"admin, regular", as(Role::Admin), GstMode::Regular, 32},
      {"admin, composition", as(Role::Admin), GstMode::Composition, 25},
      {"cashier", as(Role::Cashier), GstMode::Regular, 0},
      {"pharmacist of a composition shop", as(Role::Pharmacist), GstMode::Composition, 3},
      {"store", as(Role::Store), GstMode::Regular, 11},
      {"store with pharmacist", as(Role::Store, {Role::Pharmacist}), GstMode::Regular, 14},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list_visible_reports(c.actor, c.mode).size(), c.count) << c.name;
  }
  // A count alone could hide a swap, so single keys are checked too. supplier_dues and khata_dues
  // share the Money group, yet only the first is open to Store.
  const auto store = keys(list_visible_reports(as(Role::Store), GstMode::Regular));
  EXPECT_NE(std::ranges::find(store, "stock_value"), store.end());
  EXPECT_NE(std::ranges::find(store, "supplier_dues"), store.end());
  EXPECT_EQ(std::ranges::find(store, "margin"), store.end());
  EXPECT_EQ(std::ranges::find(store, "khata_dues"), store.end());
  EXPECT_EQ(keys(list_visible_reports(as(Role::Pharmacist), GstMode::Composition)),
            (std::vector<std::string>{"h1_register", "h_register", "x_register"}));
}

// The two rules answer an unknown key in opposite ways: the role rule refuses it even for admin,
// the registration rule lets it pass even when unregistered.
TEST(ReportCatalogue, KeysAreWholeAndCaseSensitive) {
  EXPECT_FALSE(report_visible_for_role(as(Role::Admin), "Margin"));
  EXPECT_TRUE(report_allowed_for_gst_mode("Margin", GstMode::Unregistered));
  EXPECT_EQ(find_report("margin ") , nullptr);
  EXPECT_EQ(gst_mode_refusal(GstMode::Unregistered),
            "GST returns aren't needed \u2014 the shop is not registered for GST");
}

// The lines come in catalogue order, not in the order of the conditions. The middle dot in the
// GSTR-1 title is written as plain UTF-8, not as a JSON escape.
TEST(ReportCatalogue, JsonOfAnEntry) {
  const auto list = list_visible_reports(as(Role::Admin), GstMode::Regular);
  std::string out;
  for (const auto& info : list) {
    if (info.key == "khata_dues" || info.key == "stock_ledger" || info.key == "gstr1_b2b") {
      wire::write_result(out, info);
      out += '\n';
    }
  }
  EXPECT_EQ(out,
            "{\"key\":\"khata_dues\",\"title\":\"Khata dues\",\"group\":\"Money\",\"needs\":[\"none\"],"
            "\"description\":\"Customers who owe, with last bill and payment\"}\n"
            "{\"key\":\"stock_ledger\",\"title\":\"Medicine stock ledger\",\"group\":\"Stock\","
            "\"needs\":[\"medicine\",\"range\"],\"description\":\"Every movement of one medicine\"}\n"
            "{\"key\":\"gstr1_b2b\",\"title\":\"GSTR-1 \u00B7 B2B invoices\",\"group\":\"GST\","
            "\"needs\":[\"range\"],\"description\":\"Sales to GST-registered buyers\"}\n");
}

}  // namespace
}  // namespace rv::app
