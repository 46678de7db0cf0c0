/*
 * Turns stored date text into the short forms that cards show, and fixes how a board and its cards
 * are written out. Both date helpers parse first and fall back to a plain result when the text is
 * no date, so a builder can pass a stored field as it stands. The two layouts meet at the cards
 * list: the Board layout names BoardCard as its element record, and the second layout describes
 * that record.
 */
#include "app/boards/board.hpp"

#include <fmt/format.h>

namespace rv::app {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string format_day_month(std::string_view text) {
  const auto date = domain::parse_date(text);
  if (!date) return std::string(text);
  // Months count from 1 and the table from 0, so month 3 reads index 2 and "2025-03-05" becomes
  // "05 Mar". The year is dropped.
  return fmt::format("{:02} {}", date->day, kMonthNames[date->month - 1]);
}

std::int64_t days_between(std::string_view date_text, const domain::Date& today) {
  const auto date = domain::parse_date(date_text);
  return date ? domain::days_apart(today, *date) : 0;
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<Board>& WireRecord<Board>::layout() {
  // Built on the first call and shared by later ones. The order of the entries is the order of the
  // keys in the output.
  static const RecordSpec<Board> s{
      "Board",
      {
          field<Text>("today", Presence::Required, &Board::today),
          field<ListOf<Rec<BoardCard>>>("cards", Presence::Required, &Board::cards),
          field<Flag>("costs", Presence::Required, &Board::costs),
      }};
  return s;
}

template <>
const RecordSpec<BoardCard>& WireRecord<BoardCard>::layout() {
  // The Opt entries come out as null when the card leaves them unset, so the set of keys is the
  // same for each kind of card. A new BoardCard member reaches the output only once it has an
  // entry here.
  static const RecordSpec<BoardCard> s{
      "BoardCard",
      {
          field<Text>("key", kRequired, &BoardCard::key),
          field<Text>("column", kRequired, &BoardCard::column),
          field<Enum<BoardCardKind>>("kind", kRequired, &BoardCard::kind),
          field<Opt<Id>>("id", kOptional, &BoardCard::id),
          field<Opt<I64>>("version", kOptional, &BoardCard::version),
          field<Opt<Id>>("party_id", kOptional, &BoardCard::party_id),
          field<Opt<Id>>("medicine_id", kOptional, &BoardCard::medicine_id),
          field<Text>("number", kRequired, &BoardCard::number),
          field<Text>("title", kRequired, &BoardCard::title),
          field<Text>("party", kRequired, &BoardCard::party),
          field<Text>("detail", kRequired, &BoardCard::detail),
          field<Opt<I64>>("amount", kOptional, &BoardCard::amount),
          field<Text>("amount_note", kRequired, &BoardCard::amount_note),
          field<Text>("date", kRequired, &BoardCard::date),
          field<I64>("age_days", kRequired, &BoardCard::age_days),
          field<Text>("chip", kRequired, &BoardCard::chip),
          field<Enum<BoardTone>>("tone", kRequired, &BoardCard::tone),
          field<ListOf<Text>>("codes", kRequired, &BoardCard::codes),
      }};
  return s;
}

}  // namespace rv::app::wire
