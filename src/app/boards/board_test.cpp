/*
 * Pins the written form of a board and the results of the two date helpers. The first test
 * compares the whole output text, so a renamed key, a changed order or a key left out for an
 * absent value makes it fail.
 */
#include "app/boards/board.hpp"

#include <gtest/gtest.h>

namespace rv::app {
namespace {

std::string write(const Board& board) {
  std::string out;
  wire::write_result(out, board);
  return out;
}

// The first card sets nearly everything and the second keeps its defaults, which shows both forms
// of the optional fields. The id is given in capitals and expected in small letters, the title
// holds quotes that must be escaped, and medicine_id stays unset to give a null within a filled
// card.
TEST(BoardTest, WritesEveryKeyInOrderWithNullsForAbsentValues) {
  BoardCard full;
  full.key = "cust:1";
  full.column = "due";
  full.kind = BoardCardKind::RxOrder;
  full.id = storage::parse_row_id("0190A0B0-C0D0-7E0F-8A0B-0C0D0E0F1011");
  full.version = 3;
  full.party_id = full.id;
  full.number = "98";
  full.title = "T \"q\"";
  full.party = "P";
  full.detail = "D";
  full.amount = -5;
  full.amount_note = "due";
  full.date = "2025-03-05";
  full.age_days = -2;
  full.chip = "By 05 Mar";
  full.tone = BoardTone::Amber;
  full.codes = {"98", "x"};
  BoardCard bare;
  Board board{"2025-03-03", {full, bare}, true};
  EXPECT_EQ(
      write(board),
      R"({"today":"2025-03-03","cards":[{"key":"cust:1","column":"due","kind":"rx_order",)"
      R"("id":"0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011","version":3,)"
      R"("party_id":"0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011","medicine_id":null,"number":"98",)"
      R"("title":"T \"q\"","party":"P","detail":"D","amount":-5,"amount_note":"due",)"
      R"("date":"2025-03-05","age_days":-2,"chip":"By 05 Mar","tone":"amber","codes":["98","x"]},)"
      R"({"key":"","column":"","kind":"batch","id":null,"version":null,"party_id":null,)"
      R"("medicine_id":null,"number":"","title":"","party":"","detail":"","amount":null,)"
      R"("amount_note":"","date":"","age_days":0,"chip":"","tone":"gray","codes":[]}],"costs":true})");
}

TEST(BoardTest, DayMonthAndDaysBetween) {
  EXPECT_EQ(format_day_month("2025-03-05"), "05 Mar");
  EXPECT_EQ(format_day_month("2024-12-31"), "31 Dec");
  // The text has the right shape but names a day that February lacks, so parsing fails and it
  // comes back unchanged.
  EXPECT_EQ(format_day_month("2025-02-30"), "2025-02-30");
  EXPECT_EQ(format_day_month("soon"), "soon");
  const domain::Date today{2025, 3, 1};
  // 19 February to 1 March 2025 is 10 days, as that February has 28. A later date gives a negative
  // count.
  EXPECT_EQ(days_between("2025-02-19", today), 10);
  EXPECT_EQ(days_between("2025-03-04", today), -3);
  EXPECT_EQ(days_between("", today), 0);
}

}  // namespace
}  // namespace rv::app
