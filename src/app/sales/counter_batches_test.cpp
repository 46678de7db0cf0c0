/*
 * Checks the batch choice against fixture rows: which batches are listed and in what order, who
 * sees their costs, and what an empty or unknown medicine gives.
 */
#include "app/sales/counter_batches.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/medicines/medicines_test_fixture.hpp"

namespace rv::app {
namespace {

class CounterBatchesTest : public testing::MedicinesTest {};

TEST_F(CounterBatchesTest, ListsBatchesWithStockByExpiryAndHidesCostsFromMostRoles) {
  const storage::RowId med = medicine("Dolo 650");
  // The later expiry is inserted first, so the expected order can only come from sorting, not from
  // the order of insertion.
  const storage::RowId later = batch(med, "B2", "2099-12-31", 30, 10000, 700);
  batch(med, "EMPTY", "2098-01-31", 0, 10000, 700);
  const storage::RowId expired = batch(med, "B1", "2020-01-31", 5, 10000, 650);
  sql("UPDATE medicines SET active = 0");  // the quote refuses it; the choice still shows it

  struct Case {
    const char* name;
    Actor who;
    bool costs;
  };
  // The second cashier differs from the third only by the extra Store role, which shows that added
  // roles count towards seeing costs.
  const std::vector<Case> cases = {
      {"admin", actor(domain::Role::Admin), true},
      {"cashier with store", actor(domain::Role::Cashier, {domain::Role::Store}), true},
      {"cashier", actor(domain::Role::Cashier), false},
      {"pharmacist", actor(domain::Role::Pharmacist), false},
  };
  for (const auto& c : cases) {
    auto answer = counter_batches(app(), c.who, CounterBatchesArgs{med});
    ASSERT_TRUE(answer.has_value()) << c.name;
    // 30 + 0 + 5 = 35: the expired batch still counts in the stock figure.
    EXPECT_EQ(answer->medicine.stock_units, 35) << c.name;
    ASSERT_EQ(answer->batches.size(), 2U) << c.name;
    EXPECT_EQ(answer->batches[0].id, expired) << c.name;
    EXPECT_EQ(answer->batches[1].id, later) << c.name;
    EXPECT_EQ(answer->batches[0].cost.has_value(), c.costs) << c.name;
    EXPECT_EQ(answer->today, domain::today_text());
  }

  const Actor admin = actor(domain::Role::Admin);
  auto empty = counter_batches(app(), admin, CounterBatchesArgs{medicine("No Stock")});
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->medicine.stock_units, 0);
  EXPECT_TRUE(empty->batches.empty());
  // A fresh id matches no row, so the medicine read fails before the batches are looked up.
  EXPECT_EQ(counter_batches(app(), admin, CounterBatchesArgs{storage::new_row_id()}).error(),
            AppError::not_found("medicine not found"));
}

}  // namespace
}  // namespace rv::app
