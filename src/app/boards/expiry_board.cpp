#include "app/boards/expiry_board.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/frame/locked_read.hpp"
#include "domain/money.hpp"
#include "domain/try.hpp"
#include "storage/row_reads.hpp"

namespace rv::app {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kIstOffsetMs = 19'800'000;
constexpr std::int64_t kWindowDays = 90;

// The batch query's two halves share everything but which side of today they take.
std::string batch_sql(std::string_view side, std::string_view order) {
  return fmt::format(
      "SELECT b.id, b.medicine_id, m.name, m.pack_label, m.pack_size, b.batch_no, b.expiry, b.qty_units, "
      "b.mrp_paise, b.cost_paise, coalesce(m.barcode, ''), coalesce(m.rack, ''),\n"
      "(SELECT p.supplier_id FROM purchase_lines l JOIN purchases p ON p.id = l.purchase_id "
      "WHERE l.batch_id = b.id AND p.status = 'posted' ORDER BY p.received_date DESC, p.created_at DESC LIMIT 1),\n"
      "(SELECT p.supplier_name FROM purchase_lines l JOIN purchases p ON p.id = l.purchase_id "
      "WHERE l.batch_id = b.id AND p.status = 'posted' ORDER BY p.received_date DESC, p.created_at DESC LIMIT 1)\n"
      "FROM batches b JOIN medicines m ON m.id = b.medicine_id\n"
      "WHERE b.deleted_at IS NULL AND b.qty_units > 0 AND {}\n"
      "ORDER BY {}\nLIMIT ?3",
      side, order);
}

constexpr std::string_view kDebitNotesSql =
    "SELECT r.id, r.version, r.dn_no, r.return_date, r.supplier_id, r.supplier_name, r.reason, r.total,\n"
    "(SELECT count(*) FROM purchase_return_lines l WHERE l.return_id = r.id AND l.deleted_at IS NULL),\n"
    "r.credit_at, r.credit_ref\n"
    "FROM purchase_returns r\n"
    "WHERE r.deleted_at IS NULL AND (r.credit_at IS NULL OR r.credit_at >= ?1)\n"
    "ORDER BY r.return_date DESC, r.created_at DESC\nLIMIT ?2";

constexpr std::string_view kWriteOffsSql =
    "SELECT s.id, s.batch_id, m.name, b.batch_no, b.expiry, m.pack_size, -s.qty_units, b.mrp_paise, "
    "b.cost_paise, s.reason, s.created_at, u.display_name\n"
    "FROM stock_moves s JOIN batches b ON b.id = s.batch_id JOIN medicines m ON m.id = b.medicine_id\n"
    "LEFT JOIN users u ON u.id = s.created_by\n"
    "WHERE s.kind = 'write_off' AND s.qty_units < 0 AND s.created_at >= ?1\n"
    "ORDER BY s.created_at DESC\nLIMIT ?2";

std::string shifted(const domain::Date& today, std::int64_t days) {
  return domain::format_date(domain::civil_from_days(domain::days_from_civil(today) + days).value_or(today));
}

// units × price per pack ÷ pack size, halves away from zero; a pack size below 1 counts as 1.
storage::StorageResult<domain::Paise> value_of(std::int64_t units, domain::Paise per_pack, std::int64_t pack_size) {
  const domain::Int128 value =
      domain::round_div(static_cast<domain::Int128>(units) * per_pack, std::max<std::int64_t>(pack_size, 1));
  if (!domain::fits_paise(value)) return std::unexpected(storage::StorageError(domain::amount_too_large_error()));
  return static_cast<domain::Paise>(value);
}

std::string quantity_text(std::int64_t units, std::int64_t pack_size, const std::string& pack_label) {
  const std::int64_t size = std::max<std::int64_t>(pack_size, 1);
  const std::int64_t packs = units / size;
  const std::int64_t loose = units % size;
  if (packs == 0) return fmt::format("{} loose", loose);
  if (loose == 0) return fmt::format("{} × {}", packs, pack_label);
  return fmt::format("{} × {} + {}", packs, pack_label, loose);
}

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
  return Priced{amount, costs ? no_cost_note : "at MRP"};
}

storage::StorageResult<BoardCard> batch_card(const storage::Stmt& row, const domain::Date& today, bool costs) {
  BoardCard card;
  RV_ASSIGN(storage::RowId id, storage::column_row_id(row, 0));
  RV_ASSIGN(storage::RowId medicine, storage::column_row_id(row, 1));
  const std::string name = row.text(2);
  const std::string pack_label = row.text(3);
  const std::int64_t pack_size = row.int64(4);
  const std::string batch_no = row.text(5);
  const std::string expiry = row.text(6);
  const std::int64_t units = row.int64(7);
  const std::string barcode = row.text(10);
  const std::string rack = row.text(11);
  RV_ASSIGN(card.party_id, storage::column_opt_row_id(row, 12));
  card.party = row.opt_text(13).value_or("");

  const auto expires = domain::parse_date(expiry);
  const std::int64_t left = expires ? domain::days_apart(*expires, today) : 0;
  card.key = "batch:" + id.text();
  card.column = !expires || (left >= 0 && left <= 30) ? "d30" : left < 0 ? "expired" : left <= 60 ? "d60" : "d90";
  card.kind = BoardCardKind::Batch;
  card.id = id;
  card.medicine_id = medicine;
  card.number = batch_no;
  card.title = name;
  const std::string quantity = quantity_text(units, pack_size, pack_label);
  card.detail = rack.empty() ? quantity : fmt::format("{} · rack {}", quantity, rack);
  RV_ASSIGN(Priced priced, price(costs, units, row.int64(8), row.opt_int64(9), pack_size, "at MRP (no cost)"));
  card.amount = priced.amount;
  card.amount_note = priced.note;
  card.date = expiry;
  card.age_days = -left;
  const bool expired = expires && left < 0;
  card.chip = fmt::format("{} {}", expired ? "Expired" : "Exp", format_day_month(expiry));
  card.tone = expired ? BoardTone::Red : card.column == "d30" ? BoardTone::Amber : BoardTone::Gray;
  card.codes.push_back(batch_no);
  if (!barcode.empty()) card.codes.push_back(barcode);
  return card;
}

storage::StorageResult<BoardCard> debit_note_card(const storage::Stmt& row, const domain::Date& today) {
  BoardCard card;
  RV_ASSIGN(storage::RowId id, storage::column_row_id(row, 0));
  RV_ASSIGN(storage::RowId supplier, storage::column_row_id(row, 4));
  const std::string dn_no = row.text(2);
  const std::string return_date = row.text(3);
  const std::int64_t lines = row.int64(8);
  const std::optional<std::int64_t> credit_at = row.opt_int64(9);
  const std::string credit_ref = row.opt_text(10).value_or("");
  card.key = "dn:" + id.text();
  card.column = credit_at ? "credited" : "sent";
  card.kind = BoardCardKind::DebitNote;
  card.id = id;
  card.version = row.int64(1);
  card.party_id = supplier;
  card.number = dn_no;
  card.title = row.text(5);
  card.party = card.title;
  card.detail = fmt::format("{} item{} · {}", lines, lines == 1 ? "" : "s", row.text(6));
  card.amount = row.int64(7);
  card.amount_note = "debit note";
  card.date = credit_at ? domain::format_date(domain::ist_date_from_ms(*credit_at)) : return_date;
  card.age_days = days_between(card.date, today);
  if (credit_at) {
    card.chip = credit_ref.empty() ? "Credit in" : fmt::format("CN {}", credit_ref);
    card.tone = BoardTone::Green;
  } else {
    card.chip = "Awaiting credit";
    card.tone = days_between(return_date, today) >= 31 ? BoardTone::Red : BoardTone::Blue;
  }
  card.codes.push_back(dn_no);
  return card;
}

storage::StorageResult<BoardCard> write_off_card(const storage::Stmt& row, const domain::Date& today, bool costs) {
  BoardCard card;
  RV_ASSIGN(storage::RowId id, storage::column_row_id(row, 0));
  RV_ASSIGN(storage::RowId batch, storage::column_row_id(row, 1));
  const std::string batch_no = row.text(3);
  const std::int64_t units = row.int64(6);
  const std::string reason = row.text(9);
  card.key = "wo:" + id.text();
  card.column = "written_off";
  card.kind = BoardCardKind::WriteOff;
  card.id = id;
  card.party_id = batch;
  card.number = batch_no;
  card.title = row.text(2);
  card.party = row.opt_text(11).value_or("");
  card.detail = reason.empty() ? fmt::format("{} units", units) : fmt::format("{} units · {}", units, reason);
  RV_ASSIGN(Priced priced, price(costs, units, row.int64(7), row.opt_int64(8), row.int64(5), "at MRP"));
  card.amount = priced.amount;
  card.amount_note = priced.note;
  card.date = domain::format_date(domain::ist_date_from_ms(row.int64(10)));
  card.age_days = days_between(card.date, today);
  card.chip = "Written off";
  card.tone = BoardTone::Gray;
  card.codes.push_back(batch_no);
  return card;
}

template <class MakeCard>
storage::StorageResult<void> add_cards(storage::Stmt& stmt, std::vector<BoardCard>& cards, MakeCard&& make) {
  for (;;) {
    RV_ASSIGN(bool has_row, stmt.step());
    if (!has_row) return {};
    RV_ASSIGN(BoardCard card, make(stmt));
    cards.push_back(std::move(card));
  }
}

}  // namespace

storage::StorageResult<Board> build_expiry_board(storage::Db& db, const domain::Date& today, bool costs) {
  const std::string today_text = domain::format_date(today);
  const std::string horizon = shifted(today, kWindowDays);
  const auto since_day = domain::civil_from_days(domain::days_from_civil(today) - kWindowDays).value_or(today);
  const std::int64_t since = domain::days_from_civil(since_day) * kDayMs - kIstOffsetMs;
  const auto make_batch = [&](const storage::Stmt& row) { return batch_card(row, today, costs); };

  Board board{today_text, {}, costs};
  {
    // The expired cap keeps the batches that expired last; the board still lists them oldest first.
    static const std::string expired_sql =
        batch_sql("b.expiry < ?1 AND ?2 = ?2", "b.expiry DESC, m.name COLLATE NOCASE DESC");
    RV_ASSIGN(auto stmt, db.prepare(expired_sql));
    stmt.bind_all(today_text, horizon, kExpiredBatchCards);
    RV_TRY(add_cards(stmt, board.cards, make_batch));
    std::ranges::reverse(board.cards);
  }
  {
    static const std::string expiring_sql =
        batch_sql("b.expiry >= ?1 AND b.expiry <= ?2", "b.expiry, m.name COLLATE NOCASE");
    RV_ASSIGN(auto stmt, db.prepare(expiring_sql));
    stmt.bind_all(today_text, horizon, kExpiringBatchCards);
    RV_TRY(add_cards(stmt, board.cards, make_batch));
  }
  {
    RV_ASSIGN(auto stmt, db.prepare(kDebitNotesSql));
    stmt.bind_all(since, kDebitNoteCards);
    RV_TRY(add_cards(stmt, board.cards, [&](const storage::Stmt& row) { return debit_note_card(row, today); }));
  }
  {
    RV_ASSIGN(auto stmt, db.prepare(kWriteOffsSql));
    stmt.bind_all(since, kWriteOffCards);
    RV_TRY(add_cards(stmt, board.cards, [&](const storage::Stmt& row) { return write_off_card(row, today, costs); }));
  }
  return board;
}

AppResult<Board> expiry_board(AppState& app, const Actor& actor) {
  const auto sees_costs = [](domain::Role r) { return r == domain::Role::Admin || r == domain::Role::Store; };
  const bool costs = sees_costs(actor.role) || std::ranges::any_of(actor.extra_roles, sees_costs);
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  return read_locked(app, [&](storage::Db& db) { return build_expiry_board(db, today, costs); });
}

}  // namespace rv::app
