/*
 * Pins the stored form and the behaviour of the per-supplier memory, comparing whole texts because
 * rows already saved must keep reading. The database tests save a value or put raw text in the
 * meta table, then load it and compare the value or the error. The plain tests check signature
 * matching and the preview sample without a database. The table-driven cases reuse one key, so
 * each text replaces the one before.
 */
#include "app/import/column_memory.hpp"

#include <gtest/gtest.h>

#include "app/import/header_columns.hpp"
#include "app/import/preview_fields.hpp"
#include "storage/meta.hpp"
#include "storage/rows_test_support.hpp"

namespace rv::app {
namespace {

using Json = nlohmann::json;

class ColumnMemoryTest : public storage::testing::MigratedDbTest {};

const storage::RowId kSupplier = *storage::parse_row_id("0190a5d2-8c1e-7000-8000-000000000001");
const storage::RowId kMedicineA = *storage::parse_row_id("0190a5d2-8c1e-7000-8000-0000000000aa");
const storage::RowId kMedicineB = *storage::parse_row_id("0190a5d2-8c1e-7000-8000-0000000000bb");

// The second save has fewer columns than the first, so a leftover of the first would show, and
// quotes in its signature, so escaping is tested too.
TEST_F(ColumnMemoryTest, SavedChoicesAreOneRowReplacedByTheNext) {
  const std::string key = purchase_cols_key(kSupplier);
  EXPECT_EQ(key, "purchase_import_cols:0190a5d2-8c1e-7000-8000-000000000001");
  EXPECT_EQ(load_column_map(db_, key).value(), std::nullopt);

  SavedCols first{"itemname|batch|qty", {{ColumnField::Name, 0}, {ColumnField::Qty, 2}},
                  DateOrder::Dmy};
  ASSERT_TRUE(save_column_map(db_, key, first));
  SavedCols second{"item|\"qty\"", {{ColumnField::Qty, 3}}, DateOrder::Mdy};
  ASSERT_TRUE(save_column_map(db_, key, second));
  EXPECT_EQ(storage::meta_get(db_, key).value(),
            R"({"signature":"item|\"qty\"","columns":[{"field":"qty","column":3}],"date_order":"mdy"})");
  EXPECT_EQ(load_column_map(db_, key).value(), second);
  // Asks the table itself, since a load gives one value and says nothing of the number of rows.
  auto count = db_.prepare("SELECT count(*) FROM meta WHERE key = ?1");
  count->bind(1, std::string_view(key));
  ASSERT_TRUE(*count->step());
  EXPECT_EQ(count->int64(0), 1);
}

TEST_F(ColumnMemoryTest, StoredChoicesReadInEitherFormOrFailAsJson) {
  const std::string key = purchase_cols_key(kSupplier);
  // The first two cases hold the same value: as an object with its keys in another order, an
  // unknown key and the column as a pair, and as an array in field order. The rest fail: a
  // negative column, an unknown field, a missing key, a bad date order, text that is not JSON and
  // a bare number.
  const struct {
    const char* stored;
    bool reads;          // as {"a", [qty 3], ymd}
    const char* error;   // when refused: the reason, or nullptr for any
  } cases[] = {
      {R"({"date_order":"ymd","columns":[["qty",3]],"signature":"a","extra":1})", true, nullptr},
      {R"(["a",[{"column":3,"field":"qty"}],"ymd"])", true, nullptr},
      {R"({"signature":"a","columns":[{"field":"qty","column":-1}],"date_order":"ymd"})", false,
       "invalid value: integer `-1`, expected u32"},
      {R"({"signature":"a","columns":[{"field":"price","column":1}],"date_order":"ymd"})", false,
       nullptr},
      {R"({"signature":"a","columns":[]})", false, "missing field `date_order`"},
      {R"({"signature":"a","columns":[],"date_order":"dd"})", false, nullptr},
      {"not json", false, "expected a JSON value"},
      {"7", false, "invalid type: integer `7`, expected struct SavedCols"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(storage::meta_set(db_, key, c.stored));
    const auto loaded = load_column_map(db_, key);
    if (c.reads) {
      ASSERT_TRUE(loaded) << c.stored;
      EXPECT_EQ(**loaded, (SavedCols{"a", {{ColumnField::Qty, 3}}, DateOrder::Ymd})) << c.stored;
      continue;
    }
    ASSERT_FALSE(loaded) << c.stored;
    EXPECT_EQ(loaded.error().kind, storage::StorageErrorKind::Json) << c.stored;
    if (c.error) {
      EXPECT_EQ(loaded.error().text, c.error) << c.stored;
    }
    // A broken stored value is reported as Internal, not as a mistake in the user's input.
    EXPECT_EQ(map_storage_error(loaded.error()).kind, ErrorKind::Internal);
  }
}

// Case, spaces and the full stop fold away, so "ITEM NAME", "Batch", "Qty." give
// itemname|batch|qty and match. An added title or another order gives a different signature, as
// the saved column numbers would then point at the wrong cells.
TEST(MatchSavedColumns, OnlyTheSameFoldedTitles) {
  const SavedCols saved{"itemname|batch|qty", {{ColumnField::Name, 0}}, DateOrder::Mdy};
  const auto signature = [](std::vector<std::string> labels) {
    return make_header_signature(labels);
  };
  EXPECT_EQ(match_saved_columns(saved, signature({"ITEM NAME", "Batch", "Qty."})), saved);
  EXPECT_EQ(match_saved_columns(saved, signature({"Item Name", "Batch", "Free", "Qty"})),
            std::nullopt);
  EXPECT_EQ(match_saved_columns(saved, signature({"Batch", "Item Name", "Qty"})), std::nullopt);
  EXPECT_EQ(match_saved_columns(std::nullopt, "itemname|batch|qty"), std::nullopt);
}

// The line numbers 3 and 4 stay out of the text, an empty cell is kept so that later cells hold
// their place, and the shorter row is not padded.
TEST(PreviewSample, EachRowsCellsAsRead) {
  std::string out;
  const std::vector<SheetRow> rows{{3, {"Dolo", "", "\"x\""}}, {4, {"a"}}};
  write_preview_sample(out, rows);
  EXPECT_EQ(out, R"([["Dolo","","\"x\""],["a"]])");
}

TEST_F(ColumnMemoryTest, RememberedMatchesMergeAndCap) {
  const std::string key = purchase_alias_key(kSupplier);
  EXPECT_EQ(load_purchase_matches(db_, key).value(), std::nullopt);
  const auto any_medicine = [](const storage::RowId&) -> AppResult<void> { return {}; };

  PurchaseMatches stored;
  // "!!!" has an empty name key, so it leaves no entry.
  const std::vector<PurchaseMatch> first{{"Paracetamol-500 Tab", kMedicineA}, {"!!!", kMedicineA}};
  ASSERT_TRUE(merge_purchase_matches(stored, first, 1000, any_medicine));
  // Other case and a space for the hyphen give the same key, so medicine B and time 2000 replace
  // the first entry.
  const std::vector<PurchaseMatch> second{{"PARACETAMOL 500 TAB", kMedicineB}};
  ASSERT_TRUE(merge_purchase_matches(stored, second, 2000, any_medicine));
  EXPECT_EQ(stored, (PurchaseMatches{{"paracetamol 500 tab", {kMedicineB, 2000}}}));

  ASSERT_TRUE(storage::meta_set(db_, key, purchase_matches_json(stored)));
  EXPECT_EQ(storage::meta_get(db_, key).value(),
            R"({"paracetamol 500 tab":["0190a5d2-8c1e-7000-8000-0000000000bb",2000]})");
  EXPECT_EQ(load_purchase_matches(db_, key).value(), stored);

  // A refused medicine leaves everything as it was.
  const auto none = [](const storage::RowId&) -> AppResult<void> {
    return std::unexpected(AppError::not_found("medicine not found"));
  };
  EXPECT_EQ(merge_purchase_matches(stored, std::vector<PurchaseMatch>{{"Crocin", kMedicineA}}, 3000, none)
                .error()
                .message,
            "medicine not found");
  EXPECT_EQ(stored.size(), 1u);

  // 300 entries are the most allowed. That they share one key does not matter, as the limit counts
  // entries, and the 301st is refused.
  std::vector<PurchaseMatch> many(300, {"x", kMedicineA});
  EXPECT_TRUE(merge_purchase_matches(stored, many, 3000, any_medicine));
  many.push_back({"y", kMedicineA});
  EXPECT_EQ(merge_purchase_matches(stored, many, 3000, any_medicine).error(),
            validation_error("Too many matches at once"));

  // 4,900 stored and 200 new: the 100 oldest go.
  stored.clear();
  // Times run from 10 to 4909, so a smaller number is older. The 200 new ones make 5,100 keys, 100
  // over the cap, and "old 0" to "old 99" (times 10 to 109) go; "old 100" is the oldest left.
  for (int i = 0; i < 4900; ++i) stored["old " + std::to_string(i)] = {kMedicineA, 10 + i};
  std::vector<PurchaseMatch> fresh;
  for (int i = 0; i < 200; ++i) fresh.push_back({"new " + std::to_string(i), kMedicineB});
  ASSERT_TRUE(merge_purchase_matches(stored, fresh, 99'999, any_medicine));
  EXPECT_EQ(stored.size(), 5000u);
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(stored.contains("old " + std::to_string(i))) << i;
  EXPECT_TRUE(stored.contains("old 100"));
  EXPECT_TRUE(stored.contains("new 199"));
}

TEST_F(ColumnMemoryTest, StoredMatchesThatDoNotReadAreJsonErrors) {
  const std::string key = purchase_alias_key(kSupplier);
  // A list where the map should be, an id that does not parse, a pair with its time missing and a
  // time with a fraction.
  const struct {
    const char* stored;
    const char* error;
  } cases[] = {
      {"[]", "invalid type: sequence, expected a map"},
      {R"({"a":["not-a-uuid",1]})", nullptr},
      {R"({"a":["0190a5d2-8c1e-7000-8000-0000000000aa"]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"a":["0190a5d2-8c1e-7000-8000-0000000000aa",1.5]})", nullptr},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(storage::meta_set(db_, key, c.stored));
    const auto loaded = load_purchase_matches(db_, key);
    ASSERT_FALSE(loaded) << c.stored;
    EXPECT_EQ(loaded.error().kind, storage::StorageErrorKind::Json);
    if (c.error) {
      EXPECT_EQ(loaded.error().text, c.error);
    }
  }
  // A repeated key is not an error: the later pair wins, so the entry is medicine B at 6.
  ASSERT_TRUE(storage::meta_set(db_, key, R"({"a":["0190A5D2-8C1E-7000-8000-0000000000AA",5],"a":["0190a5d2-8c1e-7000-8000-0000000000bb",6]})"));
  EXPECT_EQ(load_purchase_matches(db_, key).value(), (PurchaseMatches{{"a", {kMedicineB, 6}}}));
}

}  // namespace
}  // namespace rv::app
