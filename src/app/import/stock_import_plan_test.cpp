/*
 * Checks the two parts of a stock plan that need no database: the MRP total over planned batches
 * and the JSON a plan is answered as. The plans are built by hand, so no file is read.
 */
#include "app/import/stock_import_plan.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace rv::app {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Sets just the fields the sum uses; medicine must be an index into the test's three medicines.
PlannedBatch batch(std::size_t medicine, std::int64_t units, domain::Paise mrp) {
  PlannedBatch b;
  b.medicine = medicine;
  b.units = units;
  b.mrp_paise = mrp;
  return b;
}

TEST(StockImportPlanValue, MrpValueIsSummedWideAndHeldAtTheLimit) {
  std::vector<PlannedMedicine> medicines(3);
  medicines[0].pack_size = 10;
  medicines[1].pack_size = 0;  // counts as one
  medicines[2].pack_size = 15;
  struct Case {
    const char* name;
    std::vector<PlannedBatch> batches;
    std::int64_t expected;
  };
  // Worked in paise: 40 × 3500 ÷ 10 is 14000. Two single units at 99 give 9 + 9 = 18, where
  // dividing the joint 198 would give 19. Twice kMax / 2 is kMax - 1, so the last batch of 5
  // crosses the limit.
  const Case cases[] = {
      {"units of a pack", {batch(0, 40, 3500), batch(1, 1, 2000)}, 14000 + 2000},
      {"each quotient cut toward zero", {batch(0, 1, 99), batch(0, 1, 99)}, 18},
      {"a product past 64 bits", {batch(2, kMax / 2, 10'000'000)}, kMax},
      {"a sum past 64 bits", {batch(1, kMax / 2, 1), batch(1, kMax / 2, 1), batch(1, 5, 1)}, kMax},
      {"nothing", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(batches_value_mrp(c.batches, medicines), c.expected);
  }
}

// The planned lists and left_out are filled so that they would show if the layout let them out.
TEST(StockImportPlanWire, OnlyTheSummaryIsAnsweredInItsFixedOrder) {
  ImportPlan plan;
  plan.data_rows = 3;
  plan.new_medicines = 1;
  plan.batches = 1;
  plan.units = 150;
  plan.value_mrp = 4500;
  plan.errors = 1;
  plan.issues = {{4, IssueLevel::Error, "Dolo", "Expiry is not a date"}};
  plan.issues_total = 1;
  plan.notes = {"Quantities are in packs"};
  plan.planned_medicines.resize(1);
  plan.planned_batches.resize(1);
  plan.left_out = 1;
  std::string out;
  wire::write_result(out, plan);
  EXPECT_EQ(out,
            R"({"data_rows":3,"new_medicines":1,"existing_medicines":0,"batches":1,"units":150,)"
            R"("value_mrp":4500,"expired_batches":0,"errors":1,"warnings":0,"skipped":0,)"
            R"("issues":[{"line":4,"level":"error","name":"Dolo","message":"Expiry is not a date"}],)"
            R"("issues_total":1,"notes":["Quantities are in packs"]})");
}

}  // namespace
}  // namespace rv::app
