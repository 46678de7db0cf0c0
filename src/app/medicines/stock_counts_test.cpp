/*
 * Runs the count commands against the medicines fixture, checking stock, audit entries and exact
 * refusal texts. Most tests start a count, record batches through the helpers and then post, with
 * sell() standing in for trade between counting and posting. The central cases are that later
 * sales survive a posting, that a refused posting moves nothing, and that two open counts never
 * both adjust a batch.
 */
#include "app/medicines/stock_counts.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/medicines/medicines_test_fixture.hpp"
#include "domain/dates.hpp"

namespace rv::app {
namespace {

using storage::CountScope;
using storage::CountStatus;
// The helpers act as store_, a Store user who may adjust stock and see costs; tests about withheld
// costs pass another actor to detail().
class StockCountsTest : public testing::MedicinesTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MedicinesTest::SetUp());
    store_ = actor(domain::Role::Store);
  }

  CountDetail start(CountScope scope, std::string rack = "", std::string title = "") {
    auto detail = start_count(app(), store_, {{std::move(title), scope, std::move(rack), ""}});
    // Records a failure without stopping the test, so the next line returns an empty detail
    // instead of reading a value that isn't there.
    EXPECT_TRUE(detail) << refusal(detail);
    return detail ? *detail : CountDetail{};
  }
  AppResult<storage::StockCountLine> count(const CountDetail& c, const storage::RowId& batch, std::int64_t units) {
    return record_count(app(), store_, {c.count.id, batch, units});
  }
  CountDetail detail(const storage::RowId& id, const Actor* who = nullptr) {
    auto d = count_detail(app(), who ? *who : store_, {id});
    EXPECT_TRUE(d) << refusal(d);
    return d ? *d : CountDetail{};
  }
  AppResult<CountDetail> post(const storage::RowId& id, bool zero) {
    // Reads the version just before posting, so these posts are never stale; tests of stale
    // versions call the command directly.
    return post_count(app(), store_, {id, detail(id).count.version, zero});
  }
  // Stock taken out as a sale would, between counting and posting.
  void sell(const storage::RowId& batch, std::int64_t units) {
    // The guard lives only as long as this function, so the lock isn't held when the next command
    // asks for it.
    auto db = lock_db(app());
    ASSERT_TRUE(storage::apply_stock_move(**db, app().identity, batch,
                                          {"", -units, std::nullopt, storage::StockMoveKind::Sale}));
  }
  storage::RowId racked(std::string name, std::string rack, std::int64_t pack_size = 10) {
    storage::MedicineFields f = fields(std::move(name), "", pack_size);
    f.rack = std::move(rack);
    return medicine(f);
  }

  Actor store_;
};

TEST_F(StockCountsTest, StartingNumbersTheCountAndNamesItByScope) {
  const std::string fy = domain::financial_year_label(domain::ist_date_from_ms(domain::now_ms()));
  // Sends a rack with a whole-shop count to show that it is dropped.
  CountDetail whole = start(CountScope::All, "B9");
  EXPECT_EQ(whole.count.count_no, "PHSC/" + fy + "/000001");
  EXPECT_EQ(whole.count.title, "Whole shop");
  EXPECT_EQ(whole.count.rack, "") << "only a rack count keeps its rack";
  EXPECT_EQ(whole.count.status, CountStatus::Open);
  // The blanks around the rack are trimmed before it goes into the title. This is the second count
  // of the year, so the spot check below gets number 3.
  EXPECT_EQ(start(CountScope::Rack, "  a1 ").count.title, "Rack a1");
  EXPECT_EQ(start(CountScope::Manual).count.count_no, "PHSC/" + fy + "/000003");
  EXPECT_EQ(nlohmann::json::parse(last_audit("stock.count_start")),
            (nlohmann::json{{"count_no", "PHSC/" + fy + "/000003"}, {"scope", "manual"}, {"title", "Spot check"}}));

  struct Case {
    CountInput input;
    std::string refusal;
  };
  // Each length case is one character over its limit, and each input breaks just one rule, so the
  // order of the checks isn't covered here.
  const Case cases[] = {
      {{"", CountScope::Rack, "  ", ""}, "Pick the rack to count"},
      {{std::string(81, 'x'), CountScope::All, "", ""}, "Name is too long (max 80)"},
      {{"", CountScope::Rack, std::string(41, 'r'), ""}, "Rack is too long (max 40)"},
      {{"", CountScope::All, "", std::string(301, 'n')}, "Note is too long (max 300)"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(start_count(app(), store_, {c.input})), c.refusal);
}

TEST_F(StockCountsTest, PostingMovesByTheSnapshotSoSalesAfterCountingStayBooked) {
  const storage::RowId med = medicine("Dolo 650");
  const storage::RowId sold = batch(med, "S1", "2030-01-31", 12);
  const storage::RowId matched = batch(med, "M1", "2030-02-28", 5);
  const storage::RowId extra = batch(med, "E1", "2030-03-31", 5);
  CountDetail c = start(CountScope::Manual);
  ASSERT_TRUE(count(c, sold, 10));
  ASSERT_TRUE(count(c, matched, 5));
  ASSERT_TRUE(count(c, extra, 7));
  // Leaves 9 of 12. The count's difference is 10 - 12 = -2, so posting must end at 7; setting the
  // stock to the counted 10 would bring back the 3 sold units.
  sell(sold, 3);

  // Zeroing is asked for on purpose: a spot check has no set of batches it was meant to cover, so
  // nothing may be zeroed.
  auto posted = post(c.count.id, true);
  ASSERT_TRUE(posted) << refusal(posted);
  EXPECT_EQ(read_batch(sold).qty_units, 7);
  EXPECT_EQ(read_batch(matched).qty_units, 5);
  EXPECT_EQ(read_batch(extra).qty_units, 7);
  EXPECT_EQ(posted->count.status, CountStatus::Posted);
  EXPECT_TRUE(posted->count.posted_at.has_value());
  EXPECT_TRUE(posted->uncounted.empty()) << "a spot check zeroes nothing";
  for (const auto& line : posted->lines) EXPECT_TRUE(line.posted_delta.has_value());
  EXPECT_EQ(posted->totals.short_lines, 1);
  EXPECT_EQ(posted->totals.extra_lines, 1);
  EXPECT_EQ(posted->totals.matched, 1);
  EXPECT_EQ(nlohmann::json::parse(last_audit("stock.count_post")),
            (nlohmann::json{{"count_no", c.count.count_no}, {"less", 1}, {"lines", 3}, {"more", 1}, {"zero", 0}}));

  EXPECT_EQ(refusal(count(c, sold, 1)), "Count " + c.count.count_no + " is already posted");
  EXPECT_EQ(refusal(post(c.count.id, false)), "Count " + c.count.count_no + " is already posted");
}

TEST_F(StockCountsTest, PostingIsRefusedWhenMoreWasSoldThanCountedAndNothingMoves) {
  const storage::RowId med = medicine("Dolo 650");
  const storage::RowId b = batch(med, "S1", "2030-01-31", 5);
  const storage::RowId other = batch(med, "S2", "2030-01-31", 5);
  CountDetail c = start(CountScope::Manual);
  // A valid difference of -4 on another batch. It must stay unbooked when the line for b is
  // refused, which the stock of 5 below proves.
  ASSERT_TRUE(count(c, other, 1));
  ASSERT_TRUE(count(c, b, 2));
  // Leaves 1 of 5 with 2 counted, so posting would end at 2 + 1 - 5 = -2.
  sell(b, 4);
  EXPECT_EQ(refusal(post(c.count.id, false)),
            "Dolo 650 batch S1: more has been sold since it was counted than was counted. Count it again.");
  EXPECT_EQ(read_batch(other).qty_units, 5);
  EXPECT_EQ(detail(c.count.id).count.status, CountStatus::Open);
  // The stale version is reported before the oversold line, which is still there: the version
  // check comes first.
  EXPECT_EQ(refusal(post_count(app(), store_, {c.count.id, 99, false})),
            "This count changed on another screen. Reload it and check again.");

  CountDetail empty = start(CountScope::Manual);
  EXPECT_EQ(refusal(post(empty.count.id, true)), "Nothing has been counted yet");
}

TEST_F(StockCountsTest, ZeroingTheUncountedLeavesBatchesOfAnotherOpenCountAlone) {
  const storage::RowId med = racked("Amlo 5", "A1");
  const storage::RowId free = batch(med, "F1", "2030-01-31", 4);
  const storage::RowId held = batch(med, "H1", "2030-02-28", 12);
  racked("Elsewhere", "B2");
  CountDetail spot = start(CountScope::Manual);
  ASSERT_TRUE(count(spot, held, 12));
  // The rack is typed in lower case and still finds the batches stored under "A1".
  CountDetail rack = start(CountScope::Rack, "a1");
  // Both batches count as uncounted here, even the one the spot check holds; only posting treats
  // them differently.
  EXPECT_EQ(rack.uncounted_total, 2);
  EXPECT_EQ(refusal(post(rack.count.id, false)), "Nothing has been counted yet");

  auto posted = post(rack.count.id, true);
  ASSERT_TRUE(posted) << refusal(posted);
  EXPECT_EQ(read_batch(free).qty_units, 0);
  EXPECT_EQ(read_batch(held).qty_units, 12) << "the spot check still owns it";
  ASSERT_EQ(posted->held_elsewhere.size(), 1u);
  EXPECT_EQ(posted->held_elsewhere[0].batch_no, "H1");
  EXPECT_EQ(posted->held_elsewhere[0].count_no, spot.count.count_no);
  ASSERT_EQ(posted->lines.size(), 1u);
  // The zeroed batch got a line of its own, with 4 expected and 0 counted.
  EXPECT_EQ(posted->lines[0].posted_delta, -4);
  EXPECT_EQ(posted->count.differences, 1);
  EXPECT_EQ(nlohmann::json::parse(last_audit("stock.count_post"))["zero"], 1);

  // The spot check counted 12 of 12, a difference of 0. Had the rack count zeroed the batch, this
  // posting would have left it at 0.
  ASSERT_TRUE(post(spot.count.id, false));
  EXPECT_EQ(read_batch(held).qty_units, 12);
}

TEST_F(StockCountsTest, RecordingRefusesBadFiguresAndBatchesOfAnotherOpenCount) {
  const storage::RowId med = medicine("Dolo 650");
  const storage::RowId b = batch(med, "S1", "2030-01-31", 5);
  CountDetail first = start(CountScope::Manual);
  CountDetail second = start(CountScope::Manual);
  EXPECT_EQ(refusal(count(first, b, -1)), "Enter how much is on the shelf");
  EXPECT_EQ(refusal(count(first, b, 10'000'001)), "Enter how much is on the shelf");
  EXPECT_EQ(refusal(count(first, storage::new_row_id(), 1)), "batch not found");
  EXPECT_EQ(refusal(record_count(app(), store_, {storage::new_row_id(), b, 1})), "stock count not found");
  // The upper limit itself is accepted, and so is the recount to 0 below.
  ASSERT_TRUE(count(first, b, 10'000'000));
  auto again = count(first, b, 0);
  ASSERT_TRUE(again);
  EXPECT_EQ(detail(first.count.id).lines.size(), 1u) << "a recount replaces the line";
  EXPECT_EQ(refusal(count(second, b, 3)), "This batch is already counted in " + first.count.count_no +
                                              ". Post or cancel that count first, or remove it there.");
  EXPECT_EQ(refusal(remove_count_line(app(), store_, {second.count.id, again->id})), "That line isn't on this count");

  EXPECT_EQ(refusal(cancel_count(app(), store_, {first.count.id, 99})),
            "record was changed by someone else; reload and try again");
  ASSERT_TRUE(cancel_count(app(), store_, {first.count.id, detail(first.count.id).count.version}));
  // Cancelling closes the count without marking it as posted.
  EXPECT_EQ(detail(first.count.id).count.posted_at, std::nullopt);
  EXPECT_EQ(read_batch(b).qty_units, 5);
  ASSERT_TRUE(count(second, b, 3)) << "a cancelled count holds nothing";
  ASSERT_TRUE(remove_count_line(app(), store_, {second.count.id, detail(second.count.id).lines[0].id}));
  EXPECT_TRUE(detail(second.count.id).lines.empty());
}

TEST_F(StockCountsTest, TotalsValueDifferencesPerPackAndWithholdCosts) {
  const storage::RowId strip = medicine("Strip of ten", 10);
  const storage::RowId three = medicine("Pack of three", 3);
  // Ten units at 4550 a pack of 10, costing 3000. Counting 7 leaves 3 short: 3 × 4550 / 10 = 1365
  // at MRP and 3 × 3000 / 10 = 900 at cost.
  const storage::RowId short_b = batch(strip, "S1", "2030-01-31", 10, 4550, 3000);
  // One unit at 1001 a pack of 3, with no cost. Counting 6 is 5 extra: 5005 / 3 rounds to 1668,
  // and the missing cost adds 0 and one no_cost_lines.
  const storage::RowId extra_b = batch(three, "E1", "2030-01-31", 1, 1001);
  CountDetail c = start(CountScope::Manual);
  ASSERT_TRUE(count(c, short_b, 7));
  ASSERT_TRUE(count(c, extra_b, 6));
  CountTotals t = detail(c.count.id).totals;
  EXPECT_EQ(t.short_mrp, 1365);
  EXPECT_EQ(t.extra_mrp, 1668);
  EXPECT_EQ(t.short_cost, 900);
  EXPECT_EQ(t.extra_cost, 0);
  EXPECT_EQ(t.no_cost_lines, 1);

  const Actor cashier = actor(domain::Role::Cashier);
  CountDetail hidden = detail(c.count.id, &cashier);
  EXPECT_EQ(hidden.totals.short_cost, std::nullopt);
  EXPECT_EQ(hidden.totals.extra_cost, std::nullopt);
  // Still 1, not 2: the totals are taken before the costs are removed from the lines.
  EXPECT_EQ(hidden.totals.no_cost_lines, 1);
  for (const auto& line : hidden.lines) EXPECT_EQ(line.cost, std::nullopt);
}

TEST_F(StockCountsTest, ListShowsOpenCountsFirst) {
  const storage::RowId med = medicine("Dolo 650");
  const storage::RowId b = batch(med, "S1", "2030-01-31", 5);
  // The older count is the one left open, so ordering by age alone would put the posted count
  // first and fail the last check.
  CountDetail old_open = start(CountScope::Manual);
  CountDetail newer = start(CountScope::Manual);
  ASSERT_TRUE(count(newer, b, 5));
  ASSERT_TRUE(post(newer.count.id, false));
  auto list = list_counts(app(), store_);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].id, old_open.count.id);
}

}  // namespace
}  // namespace rv::app
