#include "app/boards/board.hpp"

#include <fmt/format.h>

#include "app/wire/writer.hpp"

namespace rv::app {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void write_card(std::string& out, const BoardCard& c) {
  wire::ObjectWriter card(out);
  card.field("key", c.key).field("column", c.column).field("kind", c.kind);
  card.field("id", c.id).field("version", c.version).field("party_id", c.party_id);
  card.field("medicine_id", c.medicine_id).field("number", c.number).field("title", c.title);
  card.field("party", c.party).field("detail", c.detail).field("amount", c.amount);
  card.field("amount_note", c.amount_note).field("date", c.date).field("age_days", c.age_days);
  card.field("chip", c.chip).field("tone", c.tone).field("codes", c.codes);
  card.close();
}

}  // namespace

std::string serialize_board(const Board& board) {
  std::string out;
  out.reserve(128);
  wire::ObjectWriter object(out);
  object.field("today", board.today);
  wire::write_array(object.key("cards"), board.cards, write_card);
  object.field("costs", board.costs);
  object.close();
  return out;
}

std::string format_day_month(std::string_view text) {
  const auto date = domain::parse_date(text);
  if (!date) return std::string(text);
  return fmt::format("{:02} {}", date->day, kMonthNames[date->month - 1]);
}

std::int64_t days_between(std::string_view date_text, const domain::Date& today) {
  const auto date = domain::parse_date(date_text);
  return date ? domain::days_apart(today, *date) : 0;
}

}  // namespace rv::app
