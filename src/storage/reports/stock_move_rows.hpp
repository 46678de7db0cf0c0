#pragma once
// One medicine's stock moves as the stock ledger and the Schedule X register read them, with
// the document behind each move. Each only reads; the caller holds a read connection.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

namespace rv::storage {

// A move's business date, in SQL over a stock move `s`.
inline constexpr std::string_view kMoveDateSql = "date(s.created_at / 1000 + 19800, 'unixepoch')";

// The document behind a move: its table, its number and its party (the bill's patient, else
// its customer; the supplier of a bill or debit note). Number and party are none when the
// document is not found or has none.
struct MoveDocument {
  std::optional<std::string> entity;  // "sales", "sale_returns", "purchases", "purchase_returns", "stock_counts"
  std::optional<std::string> number;
  std::optional<std::string> party;
};

struct LedgerMove {
  std::string date;  // the business date
  std::string kind;
  std::string batch_no;
  std::int64_t qty_units = 0;  // signed: in > 0, out < 0
  MoveDocument document;
  std::string reason;
  std::string prescriber;  // of the bill behind a sale, else ''
};

// A live Schedule X medicine with moves before `to_ms`, and its units before `from_ms`.
struct ScheduleXMedicine {
  std::string medicine_id;
  std::string name;
  std::string manufacturer;
  std::int64_t opening_units = 0;
};

// The medicine's units moved before `before_ms`.
StorageResult<std::int64_t> load_units_before(Db& db, std::string_view medicine_id, std::int64_t before_ms);
// The medicine's moves in [from_ms, to_ms), oldest first.
StorageResult<std::vector<LedgerMove>> load_medicine_moves(Db& db, std::string_view medicine_id, std::int64_t from_ms,
                                                           std::int64_t to_ms);
// The medicine's name, whatever its deleted_at; none when there is no such medicine.
StorageResult<std::optional<std::string>> load_medicine_name(Db& db, std::string_view medicine_id);
// By name.
StorageResult<std::vector<ScheduleXMedicine>> load_schedule_x_medicines(Db& db, std::int64_t from_ms,
                                                                        std::int64_t to_ms);

}  // namespace rv::storage
