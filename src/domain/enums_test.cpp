/*
 * Holds the stored texts and their parsers to an agreed form. The expected texts are written out
 * here rather than taken from EnumNames, so a changed or reordered table fails the round trip.
 * Further tests cover what the strict parsers refuse, what the schedule parser forgives, and how
 * role lists are split and joined.
 */
#include "domain/enums.hpp"

#include <gtest/gtest.h>

#include "domain/domain_error_print.hpp"
#include "test_support/domain_refusal.hpp"

namespace rv::domain {

namespace {

// Walks each kAll array next to a hand-written list, so position i must agree in both, and the
// text must parse back to the same value.
TEST(Enumerations, StoredTextsRoundTripInDeclarationOrder) {
  const char* roles[] = {"admin", "pharmacist", "store", "cashier"};
  for (std::size_t i = 0; i < kAllRoles.size(); ++i) {
    // Pins the numeric value as well, since Role order carries meaning: Admin is 0 and Cashier is
    // 3.
    EXPECT_EQ(static_cast<std::size_t>(kAllRoles[i]), i);
    EXPECT_EQ(role_text(kAllRoles[i]), roles[i]);
    EXPECT_EQ(parse_role(roles[i]).value(), kAllRoles[i]);
  }
  const char* supplies[] = {"intra", "inter", "no_tax"};
  for (std::size_t i = 0; i < kAllSupplies.size(); ++i) {
    EXPECT_EQ(supply_text(kAllSupplies[i]), supplies[i]);
    EXPECT_EQ(parse_supply(supplies[i]).value(), kAllSupplies[i]);
  }
  const char* schedules[] = {"", "H", "H1", "X"};
  for (std::size_t i = 0; i < kAllSchedules.size(); ++i) {
    EXPECT_EQ(schedule_text(kAllSchedules[i]), schedules[i]);
    // This parser is the lenient one, yet it must still take each stored text, including "" for
    // None.
    EXPECT_EQ(parse_schedule(schedules[i]).value(), kAllSchedules[i]);
  }
  const char* modes[] = {"cash", "upi", "card", "credit"};
  for (std::size_t i = 0; i < kAllPaymentModes.size(); ++i) {
    EXPECT_EQ(payment_mode_text(kAllPaymentModes[i]), modes[i]);
    EXPECT_EQ(parse_payment_mode(modes[i]).value(), kAllPaymentModes[i]);
  }
  const char* pay_modes[] = {"cash", "upi", "bank", "cheque"};
  for (std::size_t i = 0; i < kAllSupplierPayModes.size(); ++i) {
    EXPECT_EQ(supplier_pay_mode_text(kAllSupplierPayModes[i]), pay_modes[i]);
    EXPECT_EQ(parse_supplier_pay_mode(pay_modes[i]).value(), kAllSupplierPayModes[i]);
  }
}

// The refusals quote the input untouched, so case and blanks show up in the expected sentences.
TEST(Enumerations, StrictParsersRefuseAnythingButTheExactText) {
  EXPECT_EQ(parse_role("store").value(), Role::Store);
  EXPECT_EQ(refusal(parse_role("stores")), "role stores");
  EXPECT_EQ(refusal(parse_role("Admin")), "role Admin");
  // The sentence ends in a blank because nothing follows the word "role".
  EXPECT_EQ(refusal(parse_role("")), "role ");
  EXPECT_EQ(refusal(parse_supply("Intra")), "supply Intra");
  // Two blanks: one from the sentence, one from the input.
  EXPECT_EQ(refusal(parse_payment_mode(" cash")), "payment mode  cash");
  EXPECT_EQ(refusal(parse_payment_mode("CASH")), "payment mode CASH");
  // "cheque" is a supplier mode and "card" a customer mode; each parser must refuse the other
  // set's word, though the two sentences share their wording.
  EXPECT_EQ(refusal(parse_payment_mode("cheque")), "payment mode cheque");
  EXPECT_EQ(refusal(parse_supplier_pay_mode("card")), "payment mode card");
}

// The accepted rows mix case, ASCII blanks and the Unicode spaces U+00A0 and U+3000 around the
// text.
TEST(Enumerations, ScheduleIsLenient) {
  struct Case {
    const char* text;
    Schedule want;
  } const accepted[] = {
      {"otc", Schedule::None},    {"  None \t", Schedule::None}, {"", Schedule::None},
      {"\u00A0NONE\u3000", Schedule::None},                      {"h1", Schedule::H1},
      {"h", Schedule::H},         {" x ", Schedule::X},          {"OTC", Schedule::None},
  };
  for (const auto& c : accepted) EXPECT_EQ(parse_schedule(c.text).value(), c.want) << c.text;
  // The quoted text is already trimmed and upper-cased, so " h2 " comes back as H2.
  EXPECT_EQ(refusal(parse_schedule(" h2 ")), "Unknown schedule “H2”");
  // Only the ends are trimmed; a blank inside the text makes it unknown.
  EXPECT_EQ(refusal(parse_schedule("H 1")), "Unknown schedule “H 1”");
  EXPECT_EQ(refusal(parse_schedule("schedule h")), "Unknown schedule “SCHEDULE H”");
  // Only ASCII letters are upper-cased.
  EXPECT_EQ(refusal(parse_schedule("é")), "Unknown schedule “é”");
}

// Empty pieces vanish wherever they stand, and the roles keep the order of the text, not that of
// seniority.
TEST(Enumerations, RoleLists) {
  EXPECT_EQ(join_roles({Role::Cashier, Role::Pharmacist}), "cashier,pharmacist");
  EXPECT_EQ(join_roles({}), "");
  struct Case {
    const char* text;
    std::vector<Role> want;
  } const cases[] = {
      {"", {}},
      {",", {}},
      {"store,,cashier,", {Role::Store, Role::Cashier}},
      {"cashier,pharmacist", {Role::Cashier, Role::Pharmacist}},
      {"admin", {Role::Admin}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_role_list(c.text).value(), c.want) << c.text;
  // The blank after the comma belongs to the second piece, so it is refused, and the valid
  // "cashier" before it does not save the list.
  EXPECT_EQ(refusal(parse_role_list("cashier, store")), "role  store");
  // Both pieces are bad; the first one is reported.
  EXPECT_EQ(refusal(parse_role_list("bogus,alsobad")), "role bogus");
  const std::vector<Role> all(kAllRoles.begin(), kAllRoles.end());
  EXPECT_EQ(parse_role_list(join_roles(all)).value(), all);
}

}  // namespace
}  // namespace rv::domain
