/*
 * Checks that one layout yields both the SELECT list and a mapper that reads every member from its
 * own column. The fixture selects constants from a subquery, so no table is filled; only the
 * supply and ref texts vary between cases. Both the successful reads and the refused texts go
 * through the same helper.
 */
#include "storage/row_layout.hpp"

#include <gtest/gtest.h>

#include "domain/enums.hpp"
#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

struct Sample {
  std::string name;
  std::optional<std::string> note;
  domain::LineCalc calc;
  domain::Supply supply = domain::Supply::Intra;
  std::optional<RowId> ref;
  bool active = false;
  domain::BasisPoints gst_bp = 0;
};

namespace sample_rows {
using namespace row;
// The calc entry covers indexes 2 to 8, so supply is read at 9, ref at 10, active at 11 and gst_bp
// at 12.
constexpr auto kSample = row_layout(
    col<Text>("name", &Sample::name), col<OptText>("note", &Sample::note),
    col<LineCalcCols>("g, d, t, c, s, i, tot", &Sample::calc),
    col<Enum<&domain::parse_supply>>("supply", &Sample::supply), col<OptId>("ref", &Sample::ref),
    col<Bool>("active", &Sample::active), col<I64>("gst_bp", &Sample::gst_bp));
}  // namespace sample_rows

class RowLayoutTest : public testing::MigratedDbTest {
 protected:
  // An empty `ref` is bound as NULL, to reach the optional id's none. The constant 2 for active
  // shows that any non-zero value reads as true.
  StorageResult<Sample> read(std::string_view supply, std::string_view ref) {
    auto stmt = db_.prepare(fmt::format(
        "SELECT {} FROM (SELECT 'Dolo' AS name, NULL AS note, 1 AS g, 2 AS d, 3 AS t, 4 AS c, "
        "5 AS s, 6 AS i, 7 AS tot, ?1 AS supply, ?2 AS ref, 2 AS active, 1200 AS gst_bp)",
        row::select_list(sample_rows::kSample)));
    EXPECT_TRUE(stmt);
    stmt->bind(1, supply);
    if (ref.empty()) stmt->bind_null(2); else stmt->bind(2, ref);
    EXPECT_TRUE(*stmt->step());
    return row::read_row(sample_rows::kSample, *stmt);
  }
};

TEST_F(RowLayoutTest, SelectListIsTheColumnsInOrder) {
  EXPECT_EQ(row::select_list(sample_rows::kSample),
            "name, note, g, d, t, c, s, i, tot, supply, ref, active, gst_bp");
}

// The seven money values all differ, so a shifted or swapped column would show.
TEST_F(RowLayoutTest, ReadsEachKindFromItsOwnPlaceAfterAWideColumn) {
  const RowId ref = new_row_id();
  auto sample = read("inter", ref.text());
  ASSERT_TRUE(sample) << describe_storage_error(sample.error());
  EXPECT_EQ(sample->name, "Dolo");
  EXPECT_EQ(sample->note, std::nullopt);
  EXPECT_EQ(sample->calc, (domain::LineCalc{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(sample->supply, domain::Supply::Inter);
  EXPECT_EQ(sample->ref, ref);
  EXPECT_TRUE(sample->active);
  EXPECT_EQ(sample->gst_bp, 1200U);

  auto no_ref = read("no_tax", "");
  ASSERT_TRUE(no_ref);
  EXPECT_EQ(no_ref->ref, std::nullopt);
}

TEST_F(RowLayoutTest, AStoredTextItsReaderRefusesFailsTheRowAtThatColumn) {
  struct Case {
    std::string_view supply, ref;
    int column;
  };
  // The error must name the index in the SELECT, not the place in the layout: supply is the fourth
  // entry yet fails at 9.
  for (const Case& c : {Case{"Inter", "", 9}, Case{"intra", "not-an-id", 10}}) {
    auto sample = read(c.supply, c.ref);
    ASSERT_FALSE(sample) << c.supply << " " << c.ref;
    EXPECT_EQ(sample.error().kind, StorageErrorKind::Sqlite);
    EXPECT_NE(describe_storage_error(sample.error()).find(fmt::format("at index: {},", c.column)),
              std::string::npos)
        << describe_storage_error(sample.error());
  }
}

}  // namespace
}  // namespace rv::storage
