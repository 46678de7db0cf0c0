/*
 * Table-driven tests that pin the exact wording of the bill's small texts. Each table row holds
 * the inputs with the expected text, and one loop runs them through the function under test. The
 * schedule table also fixes which missing-field cases block the bill and which let the user go on
 * with a reason.
 */
#include "domain/bill_rules.hpp"

#include <gtest/gtest.h>

namespace rv::domain {
namespace {

TEST(BillRules, QuantityText) {
  // The rows walk the pack split: 25 of 10 leaves a remainder, 20 leaves none, 1 and 11 check the
  // singular on either side, and 0 is worded in packs, not loose units.
  const struct {
    std::int64_t units, pack_size;
    const char *pack_unit, *loose_unit, *want;
  } cases[] = {
      {25, 10, "strip", "tablet", "2 strips + 5 tablets"},
      {20, 10, "strip", "tablet", "2 strips"},
      {1, 10, "strip", "tablet", "1 tablet"},
      {11, 10, "strip", "tablet", "1 strip + 1 tablet"},
      {5, 10, "strip", "", "5 units"},
      {0, 10, "strip", "tablet", "0 strips"},
      {3, 1, "ml", "", "3 mls"},
      {2, 1, "bottles", "", "2 bottles"},
      {4, 1, "", "", "4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quantity_text(c.units, c.pack_size, c.pack_unit, c.loose_unit), c.want) << c.want;
  }
}

TEST(BillRules, ExpiryAndTitle) {
  EXPECT_EQ(format_expiry_mm_yy("2026-03-31"), "03/26");
  // Six characters, one short of the length that gets reformatted, so the text comes back
  // unchanged.
  EXPECT_EQ(format_expiry_mm_yy("2026-0"), "2026-0");
  EXPECT_EQ(bill_title(Supply::NoTax), "Bill of supply");
  EXPECT_EQ(bill_title(Supply::Inter), "Tax invoice");
}

TEST(BillRules, ScheduleProblem) {
  // H1 with no field filled names all three in this order. The rows below add the ending that
  // depends on policy and user; under the block policy there is no ending.
  const std::string h1 =
      "Schedule H1 medicine on this bill — fill in the doctor's name, patient's name, patient's address";
  const struct {
    const char* name;
    ScheduleCheck check;
    bool block_policy, may_override;
    std::optional<std::string> want;
    ScheduleVerdict verdict;
  } cases[] = {
      {"no scheduled drug", {Schedule::None}, true, false, std::nullopt, ScheduleVerdict::Block},
      {"all filled", {Schedule::X, true, true, true}, true, false, std::nullopt, ScheduleVerdict::Block},
      {"H asks no address", {Schedule::H, true, false, false}, false, true,
       "Schedule H medicine on this bill — fill in the patient's name, or give a reason to go ahead without",
       ScheduleVerdict::Warn},
      {"cashier", {Schedule::H1}, false, false, h1 + " (only a pharmacist can go ahead without)",
       ScheduleVerdict::Block},
      {"pharmacist", {Schedule::H1}, false, true, h1 + ", or give a reason to go ahead without",
       ScheduleVerdict::Warn},
      {"block policy", {Schedule::H1}, true, true, h1, ScheduleVerdict::Block},
      {"X for everyone", {Schedule::X, true, true, false}, false, true,
       "Schedule X medicine on this bill — fill in the patient's address", ScheduleVerdict::Block},
  };
  for (const auto& c : cases) {
    auto got = schedule_problem(c.check, c.block_policy, c.may_override);
    // Must be an ASSERT: a mismatch has to stop here, because the lines below dereference both
    // optionals.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->message, *c.want) << c.name;
    EXPECT_EQ(got->verdict, c.verdict) << c.name;
  }
}

}  // namespace
}  // namespace rv::domain
