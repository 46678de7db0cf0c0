/*
 * Builds the expiry board by reading four sets of rows in turn and turning each row into a card:
 * expired batches, batches still to expire, debit notes and write-offs. The order of those reads
 * is the order of the cards, since nothing sorts them afterwards. One business date is passed
 * through the whole build, so columns, ages and cut-offs agree with each other. Batch and
 * write-off cards share the same pricing step, which picks cost or MRP, while a debit note shows
 * its own stored total. The entry point works out from the user's roles whether costs may be
 * shown, then builds under the database lock.
 */
#include "app/boards/expiry_board.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/base/locked_read.hpp"
#include "domain/money.hpp"
#include "domain/try.hpp"
#include "storage/medicines/expiry_board_rows.hpp"

namespace rv::app {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;
// IST is 5 h 30 min ahead of UTC: 5.5 × 3,600,000 ms = 19,800,000 ms.
constexpr std::int64_t kIstOffsetMs = 19'800'000;
constexpr std::int64_t kWindowDays = 90;

// The date that lies the given number of days after today, as text. If the day number can't be
// turned back into a date, today itself is used.
std::string shifted(const domain::Date& today, std::int64_t days) {
  return domain::format_date(domain::civil_from_days(domain::days_from_civil(today) + days).value_or(today));
}

// units × price per pack ÷ pack size, halves away from zero; a pack size below 1 counts as 1.
storage::StorageResult<domain::Paise> value_of(std::int64_t units, domain::Paise per_pack, std::int64_t pack_size) {
  // The product is formed in 128 bits because units × price can exceed 64 bits even when the
  // quotient fits. With 5 units at 7,001 per pack of 10, 35,005 ÷ 10 = 3,500.5 rounds to 3,501.
  const domain::Int128 value =
      domain::round_div(static_cast<domain::Int128>(units) * per_pack, std::max<std::int64_t>(pack_size, 1));
  // The range check must come before the cast below, which would otherwise cut an oversized value
  // down without notice.
  if (!domain::fits_paise(value)) return std::unexpected(storage::StorageError(domain::amount_too_large_error()));
  return static_cast<domain::Paise>(value);
}

// Splits a unit count into full packs and a remainder. For packs of 10, 25 units give "2 × strip
// of 10 + 5", 20 give "2 × strip of 10" and 5 give "5 loose".
std::string quantity_text(std::int64_t units, std::int64_t pack_size, const std::string& pack_label) {
  // Keeps the divisions below from dividing by zero; a size below 1 counts as 1, as it does in the
  // pricing.
  const std::int64_t size = std::max<std::int64_t>(pack_size, 1);
  const std::int64_t packs = units / size;
  const std::int64_t loose = units % size;
  // Tested before the remainder, so that zero units read "0 loose" and not "0 × " and a label.
  if (packs == 0) return fmt::format("{} loose", loose);
  if (loose == 0) return fmt::format("{} × {}", packs, pack_label);
  return fmt::format("{} × {} + {}", packs, pack_label, loose);
}

// An amount together with the words that tell which price it rests on. The two are chosen in one
// place so that they can't disagree.
struct Priced {
  domain::Paise amount = 0;
  const char* note = "";
};

// At cost when the user sees costs and the batch has one; otherwise at MRP.
storage::StorageResult<Priced> price(bool costs, std::int64_t units, domain::Paise mrp,
                                     std::optional<domain::Paise> cost, std::int64_t pack_size,
                                     const char* no_cost_note) {
  if (costs && cost) {
    RV_ASSIGN(domain::Paise amount, value_of(units, *cost, pack_size));
    return Priced{amount, "at cost"};
  }
  RV_ASSIGN(domain::Paise amount, value_of(units, mrp, pack_size));
  // The caller's note appears only when costs may be shown but this row has none. A user without
  // cost access gets plain "at MRP", whether or not a cost exists.
  return Priced{amount, costs ? no_cost_note : "at MRP"};
}

storage::StorageResult<BoardCard> batch_card(const storage::ExpiryBatchRow& row, const domain::Date& today,
                                             bool costs) {
  BoardCard card;
  const std::string& expiry = row.expiry;
  card.party_id = row.supplier_id;
  card.party = row.supplier_name.value_or("");

  const auto expires = domain::parse_date(expiry);
  // Days from today to the expiry: 0 on the day itself, negative once it has passed. Text that is
  // no date also gives 0, so the code below tests expires as well where the difference matters.
  const std::int64_t left = expires ? domain::days_apart(*expires, today) : 0;
  card.key = "batch:" + row.id.text();
  // The limits are inclusive: 0 to 30 days left is d30, 31 to 60 is d60, and more is d90. A batch
  // whose expiry can't be parsed goes to d30, where it stays in sight, and not to expired.
  card.column = !expires || (left >= 0 && left <= 30) ? "d30" : left < 0 ? "expired" : left <= 60 ? "d60" : "d90";
  card.kind = BoardCardKind::Batch;
  card.id = row.id;
  card.medicine_id = row.medicine_id;
  card.number = row.batch_no;
  card.title = row.name;
  const std::string quantity = quantity_text(row.qty_units, row.pack_size, row.pack_label);
  card.detail = row.rack.empty() ? quantity : fmt::format("{} · rack {}", quantity, row.rack);
  RV_ASSIGN(Priced priced, price(costs, row.qty_units, row.mrp, row.cost, row.pack_size, "at MRP (no cost)"));
  card.amount = priced.amount;
  card.amount_note = priced.note;
  card.date = expiry;
  // Age counts the other way from days left: a batch with 30 days to go has age -30, and one that
  // expired yesterday has age 1.
  card.age_days = -left;
  const bool expired = expires && left < 0;
  card.chip = fmt::format("{} {}", expired ? "Expired" : "Exp", format_day_month(expiry));
  // Amber follows the column, so a batch with an unreadable expiry is amber too.
  card.tone = expired ? BoardTone::Red : card.column == "d30" ? BoardTone::Amber : BoardTone::Gray;
  card.codes.push_back(row.batch_no);
  if (!row.barcode.empty()) card.codes.push_back(row.barcode);
  return card;
}

BoardCard debit_note_card(const storage::DebitNoteCardRow& row, const domain::Date& today) {
  BoardCard card;
  const std::optional<std::int64_t>& credit_at = row.credit_at;
  const std::string credit_ref = row.credit_ref.value_or("");
  card.key = "dn:" + row.id.text();
  card.column = credit_at ? "credited" : "sent";
  card.kind = BoardCardKind::DebitNote;
  card.id = row.id;
  card.version = row.version;
  card.party_id = row.supplier_id;
  card.number = row.dn_no;
  card.title = row.supplier_name;
  card.party = card.title;
  card.detail = fmt::format("{} item{} · {}", row.lines, row.lines == 1 ? "" : "s", row.reason);
  card.amount = row.total;
  card.amount_note = "debit note";
  // A credited note is dated by the day its credit came in, in IST, and an open one by the day of
  // the return. The age below follows whichever date was chosen.
  card.date = credit_at ? domain::format_date(domain::ist_date_from_ms(*credit_at)) : row.return_date;
  card.age_days = days_between(card.date, today);
  if (credit_at) {
    card.chip = credit_ref.empty() ? "Credit in" : fmt::format("CN {}", credit_ref);
    card.tone = BoardTone::Green;
  } else {
    card.chip = "Awaiting credit";
    // An open note turns red on day 31 after the return and is blue up to day 30.
    card.tone = days_between(row.return_date, today) >= 31 ? BoardTone::Red : BoardTone::Blue;
  }
  card.codes.push_back(row.dn_no);
  return card;
}

storage::StorageResult<BoardCard> write_off_card(const storage::BoardWriteOffRow& row, const domain::Date& today,
                                                 bool costs) {
  BoardCard card;
  card.key = "wo:" + row.id.text();
  card.column = "written_off";
  card.kind = BoardCardKind::WriteOff;
  card.id = row.id;
  card.party_id = row.batch_id;
  card.number = row.batch_no;
  card.title = row.name;
  card.party = row.by_name.value_or("");
  card.detail = row.reason.empty() ? fmt::format("{} units", row.units)
                                   : fmt::format("{} units · {}", row.units, row.reason);
  // Both outcomes without a usable cost carry the same note here, so a write-off card doesn't tell
  // a missing cost from a hidden one.
  RV_ASSIGN(Priced priced, price(costs, row.units, row.mrp, row.cost, row.pack_size, "at MRP"));
  card.amount = priced.amount;
  card.amount_note = priced.note;
  card.date = domain::format_date(domain::ist_date_from_ms(row.created_at));
  card.age_days = days_between(card.date, today);
  card.chip = "Written off";
  card.tone = BoardTone::Gray;
  card.codes.push_back(row.batch_no);
  return card;
}

}  // namespace

storage::StorageResult<Board> build_expiry_board(storage::Db& db, const domain::Date& today, bool costs) {
  const std::string today_text = domain::format_date(today);
  const std::string horizon = shifted(today, kWindowDays);
  const auto since_day = domain::civil_from_days(domain::days_from_civil(today) - kWindowDays).value_or(today);
  // The start of that day in IST as UTC milliseconds. Day numbers count from UTC midnight, and
  // midnight in IST comes 5.5 hours earlier, hence the subtraction.
  const std::int64_t since = domain::days_from_civil(since_day) * kDayMs - kIstOffsetMs;

  Board board{today_text, {}, costs};
  // The expired cap keeps the batches that expired last; the board still lists them oldest first.
  RV_ASSIGN(auto expired, storage::read_expired_batches(db, today_text, horizon, kExpiredBatchCards));
  // The rows come with the latest expiry first, so walking them backwards puts the oldest at the
  // front.
  for (auto row = expired.rbegin(); row != expired.rend(); ++row) {
    RV_ASSIGN(BoardCard card, batch_card(*row, today, costs));
    board.cards.push_back(std::move(card));
  }
  RV_ASSIGN(auto expiring, storage::read_expiring_batches(db, today_text, horizon, kExpiringBatchCards));
  for (const storage::ExpiryBatchRow& row : expiring) {
    RV_ASSIGN(BoardCard card, batch_card(row, today, costs));
    board.cards.push_back(std::move(card));
  }
  RV_ASSIGN(auto notes, storage::read_board_debit_notes(db, since, kDebitNoteCards));
  for (const storage::DebitNoteCardRow& row : notes) board.cards.push_back(debit_note_card(row, today));
  RV_ASSIGN(auto write_offs, storage::read_board_write_offs(db, since, kWriteOffCards));
  for (const storage::BoardWriteOffRow& row : write_offs) {
    RV_ASSIGN(BoardCard card, write_off_card(row, today, costs));
    board.cards.push_back(std::move(card));
  }
  return board;
}

AppResult<Board> expiry_board(AppState& app, const Actor& actor) {
  const auto sees_costs = [](domain::Role r) { return r == domain::Role::Admin || r == domain::Role::Store; };
  // One matching role is enough, main or extra. The result is also stored in the board, so the
  // reader of the cards knows which basis was allowed.
  const bool costs = sees_costs(actor.role) || std::ranges::any_of(actor.extra_roles, sees_costs);
  // The date is fixed before the lock is requested, so waiting for the lock can't change the day
  // the board is built for.
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  return read_locked(app, [&](storage::Db& db) { return build_expiry_board(db, today, costs); });
}

}  // namespace rv::app
