/*
 * Pins the header vocabulary with tables of inputs and expected answers, from folding a title up
 * to the signature of a whole header. What is tested keeps no state, so the cases can run in any
 * order. The expectations build on each other: folding decides which words match, and matching
 * decides both the title row and the guessed columns. A change to one header word can therefore
 * move results in several tests at once.
 */
#include "app/import/header_columns.hpp"

#include <gtest/gtest.h>

#include <set>

namespace rv::app {
namespace {

// The line is the row's own number in the file, not its index in the vector, so a test may start
// at 3 or jump from 2 to 7.
SheetRow row(std::uint32_t line, std::vector<std::string> cells) { return {line, std::move(cells)}; }

// Signs such as ₹ and punctuation go, while numeric characters such as ½ count as digits and stay.
// A byte that isn't valid UTF-8 is dropped without losing the text after it.
TEST(NormalizeHeaderText, KeepsLettersAndDigitsLowerCased) {
  struct Case {
    const char* text;
    const char* want;
  } const cases[] = {
      {"Exp. Date", "expdate"},       {"MRP (₹)", "mrp"},       {"Qty-in-Hand", "qtyinhand"},
      {"M.R.P.", "mrp"},              {"HSN/SAC", "hsnsac"},    {"", ""},
      {"दवा का नाम", "दवाकानाम"},  // vowel signs are alphabetic and stay
      {"\u0130tem", "i\u0307tem"},    // full lower case: I with dot above becomes two
      {"ΣΟΦΙΑ", "σοφια"},             {"Ⅻ ½", "ⅻ½"},          {"\xff" "Rate", "rate"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_header_text(c.text), c.want) << c.text;
}

// The whole folded text has to equal a word: "MRP (Rs.)" folds to "mrprs" and names nothing,
// though "M.R.P." folds to "mrp" and does.
TEST(HeaderColumnKind, Table) {
  struct Case {
    const char* header;
    std::optional<ColumnField> want;
  } const cases[] = {
      {"Item Name", ColumnField::Name},       {"Name of Item", std::nullopt},
      {"Mfg. Date", std::nullopt},            {"Bill Date", std::nullopt},
      {"Date", std::nullopt},                 {"Expiry Date", ColumnField::Expiry},
      {"Exp Dt", ColumnField::Expiry},        {"Exp.", ColumnField::Expiry},
      {"Exp. Date", ColumnField::Expiry},     {"MRP (Rs.)", std::nullopt},
      {"M.R.P.", ColumnField::Mrp},           {"HSN/SAC", ColumnField::Hsn},
      {"Sale", std::nullopt},                 {"Sale Rate", ColumnField::Sale},
      {"Rate", std::nullopt},                 {"P.Rate", ColumnField::Cost},
      {"Sch Qty", ColumnField::Free},         {"Sch", ColumnField::Schedule},
      {"  ", std::nullopt},                   {"Disc %", ColumnField::Discount},
      {"Mfg", ColumnField::Manufacturer},     {"GST%", ColumnField::Gst},
  };
  for (const auto& c : cases) EXPECT_EQ(header_column_kind(c.header), c.want) << c.header;
}

// A word under two kinds would make the answer depend on the order in which kinds are tried, and a
// word that isn't folded could never equal a folded header.
TEST(HeaderWords, NoWordUnderTwoKindsAndAllFolded) {
  std::set<std::string_view> seen;
  // The bound is written out, so words of a kind numbered 20 or higher would go unchecked until it
  // is raised.
  for (std::size_t kind = 0; kind < 20; ++kind) {
    for (std::string_view word : header_words(static_cast<ColumnField>(kind))) {
      EXPECT_TRUE(seen.insert(word).second) << word;
      EXPECT_EQ(normalize_header_text(word), word);
      // Also catches a word that the "date" rule would hide, which the two checks above let
      // through.
      EXPECT_EQ(header_column_kind(word), static_cast<ColumnField>(kind)) << word;
    }
  }
}

TEST(DetectHeaderRow, PicksTheTitleRow) {
  // Shop title and address above the table; Sl and Rate name nothing.
  const std::vector<SheetRow> invoice{
      row(1, {"Sri Balaji Pharma Distributors"}),
      row(2, {"12, Gandhi Road"}),
      row(3, {"Chennai"}),
      row(4, {"GSTIN 33AAAAA0000A1Z5"}),
      row(5, {"Sl", "Item Description", "Batch No.", "Exp.", "Qty", "Rate"}),
      row(6, {"1", "Dolo 650", "B1", "08/27", "10", "12.50"}),
  };
  // Rows 1 to 4 have a single cell and can't name two kinds; row 5 names four, the name among
  // them.
  EXPECT_EQ(detect_header_row(invoice), 5u);

  // The first row lacks the name kind; the second has it.
  EXPECT_EQ(detect_header_row(std::vector{row(1, {"Batch", "Expiry"}), row(2, {"Product", "Qty"})}),
            2u);
  // Two kinds without a name anywhere: the first such row.
  EXPECT_EQ(detect_header_row(std::vector{row(3, {"x"}), row(4, {"Batch", "Expiry"}),
                                          row(5, {"Qty", "MRP"})}),
            4u);
  // A kind named twice counts twice.
  EXPECT_EQ(detect_header_row(std::vector{row(2, {"a"}), row(7, {"Qty", "Qty"})}), 7u);
  // Nothing recognised: the first row, by its own line number.
  EXPECT_EQ(detect_header_row(std::vector{row(3, {"a", "b"}), row(4, {"c"})}), 3u);

  // Titles on row 31 are never found.
  std::vector<SheetRow> late;
  // Thirty rows that name nothing fill the search window, so the titles that follow lie just
  // outside it and the answer falls back to the first row.
  for (std::uint32_t line = 1; line <= 30; ++line) late.push_back(row(line, {"x", "y"}));
  late.push_back(row(31, {"Item", "Qty"}));
  EXPECT_EQ(detect_header_row(late), 1u);
  // Index 29 is the thirtieth row, the last one looked at.
  late[29] = row(30, {"Item", "Qty"});
  EXPECT_EQ(detect_header_row(late), 30u);
}

// The second Qty at 3 is left out, and so are Rate and Column F, which name nothing. Expiry still
// keeps its real position 6, because entries refer to columns of the file and not to places in the
// map.
TEST(GuessColumnMap, LeftmostOfAKindWins) {
  const std::vector<std::string> labels{"Item", "Qty", "Batch", "Qty", "Rate", "Column F", "Exp."};
  const std::vector<ColumnMap> want{{ColumnField::Name, 0},
                                    {ColumnField::Qty, 1},
                                    {ColumnField::Batch, 2},
                                    {ColumnField::Expiry, 6}};
  EXPECT_EQ(guess_column_map(labels), want);
  EXPECT_TRUE(guess_column_map(std::vector<std::string>{"a", "b"}).empty());
}

// The width comes from the widest row and not from the header: row 2 has five cells, so the three
// header cells are followed by two letter labels.
TEST(CollectColumnLabels, PadsToTheWidestRowWithLetters) {
  const std::vector<SheetRow> rows{row(1, {"Item", "", "Qty"}), row(2, {"a", "b", "c", "d", "e"})};
  const std::vector<std::string> header{"Item", "", " Qty "};
  EXPECT_EQ(collect_column_labels(rows, header),
            (std::vector<std::string>{"Item", "Column B", "Qty", "Column D", "Column E"}));
  // A header cell of spaces only is labelled like an empty one.
  EXPECT_EQ(collect_column_labels(std::vector{row(1, {"a", "b", "\u00A0 "})},
                                  std::vector<std::string>{"a", "b", "\u00A0 "})[2],
            "Column C");
  // Without rows the width is zero, whatever the header holds.
  EXPECT_TRUE(collect_column_labels({}, header).empty());
}

// There is no zero digit: one letter covers 0 to 25, two letters the next 676 indexes, 26 to 701,
// and three letters begin at 702.
TEST(ColumnLetterLabel, BijectiveBase26) {
  const std::pair<std::size_t, const char*> cases[] = {
      {0, "Column A"},   {25, "Column Z"},  {26, "Column AA"},   {51, "Column AZ"},
      {52, "Column BA"}, {701, "Column ZZ"}, {702, "Column AAA"}, {16383, "Column XFD"}};
  for (const auto& [index, want] : cases) EXPECT_EQ(column_letter_label(index), want) << index;
}

TEST(MakeHeaderSignature, FoldsAndJoins) {
  EXPECT_EQ(make_header_signature(std::vector<std::string>{"Item Name", "Batch No"}),
            "itemname|batchno");
  EXPECT_EQ(make_header_signature(std::vector<std::string>{"ITEM NAME", "BATCH-NO"}),
            "itemname|batchno");
  // The same titles in another order must give another signature, since a saved map refers to
  // columns by position.
  EXPECT_EQ(make_header_signature(std::vector<std::string>{"Batch No", "Item Name"}),
            "batchno|itemname");
  EXPECT_EQ(make_header_signature(std::vector<std::string>{"Item Name", "Batch", "Column C"}),
            "itemname|batch|columnc");
  // A label that folds to nothing still keeps its place before the separator, so the columns after
  // it don't shift.
  EXPECT_EQ(make_header_signature(std::vector<std::string>{"(₹)", "Qty"}), "|qty");
  EXPECT_EQ(make_header_signature(std::vector<std::string>{}), "");
}

}  // namespace
}  // namespace rv::app
