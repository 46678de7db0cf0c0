#pragma once
// The one card format of the work boards (expiry, purchase, khata, prescription orders): a
// board is today's date, its cards in the order the board built them, and whether values are
// shown at cost. Each board builds the same record, written by the layouts below.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/wire/reader.hpp"
#include "app/wire/wire_enum.hpp"
#include "domain/dates.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"

namespace rv::app {

enum class BoardCardKind : std::uint8_t {
  Batch,
  DebitNote,
  WriteOff,
  Reorder,
  Order,
  Bill,
  Customer,
  RxOrder
};
enum class BoardTone : std::uint8_t { Gray, Blue, Amber, Red, Green };

struct BoardCard {
  std::string key;     // a kind prefix, ":" and an id; unique within the board
  std::string column;  // the board column the card stands in
  BoardCardKind kind = BoardCardKind::Batch;
  std::optional<storage::RowId> id;
  std::optional<std::int64_t> version;  // where moving the card edits the row
  std::optional<storage::RowId> party_id;
  std::optional<storage::RowId> medicine_id;
  std::string number;
  std::string title;
  std::string party;
  std::string detail;
  std::optional<domain::Paise> amount;
  std::string amount_note;
  std::string date;  // "%Y-%m-%d" or the stored text
  std::int64_t age_days = 0;
  std::string chip;
  BoardTone tone = BoardTone::Gray;
  std::vector<std::string> codes;  // further texts the board's filter matches

  bool operator==(const BoardCard&) const = default;
};

struct Board {
  std::string today;
  std::vector<BoardCard> cards;
  bool costs = false;
};

// A "%Y-%m-%d" date as "%d %b" ("05 Mar"); any other text unchanged.
std::string format_day_month(std::string_view text);

// today minus the date of the text, in days; 0 when the text is no "%Y-%m-%d" date.
std::int64_t days_between(std::string_view date_text, const domain::Date& today);

}  // namespace rv::app

namespace rv::app::wire {

template <>
struct WireEnum<BoardCardKind> {
  static constexpr auto names = std::to_array<std::string_view>(
      {"batch", "debit_note", "write_off", "reorder", "order", "bill", "customer", "rx_order"});
};
template <>
struct WireEnum<BoardTone> {
  static constexpr auto names =
      std::to_array<std::string_view>({"gray", "blue", "amber", "red", "green"});
};

template <>
const RecordSpec<Board>& WireRecord<Board>::layout();
template <>
const RecordSpec<BoardCard>& WireRecord<BoardCard>::layout();

}  // namespace rv::app::wire
