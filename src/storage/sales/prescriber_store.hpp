#pragma once
// The `prescribers` table: the doctors whose prescriptions the shop fills. Rows are only
// added here (never edited or removed); a bill keeps its own copy of the name and
// registration, so the list only helps the counter fill them in. Every function runs on the
// caller's connection under the caller's database lock; the insert runs inside the caller's
// transaction and neither begins, commits nor audits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

inline constexpr std::string_view kPrescribersTable = "prescribers";
// The counter's search answers at most this many doctors.
inline constexpr std::int64_t kPrescriberSearchRows = 100;

// One prescriber as shown.
struct Prescriber {
  RowId id;
  std::string name;
  std::string reg_no;
  std::string clinic;
  std::string phone;  // normalised digits, or empty
};

// The written columns, already cleaned by the caller.
struct PrescriberFields {
  std::string name;
  std::string reg_no;
  std::string clinic;
  std::string phone;
};

// A new row (a new UUIDv7, `active` left to its default 1) with its change-log entry; answers
// the id. A name already used in any letter case breaks the unique index (the database's
// "UNIQUE" error).
StorageResult<RowId> insert_prescriber(Db& db, const InstallIdentity& identity,
                                       const PrescriberFields& fields);

// The live prescriber, active or not; NotFound "prescriber" otherwise.
StorageResult<Prescriber> get_prescriber(Db& db, const RowId& id);

// The live prescriber, active or not, whose name equals `name` after ASCII lower-casing.
StorageResult<std::optional<RowId>> find_prescriber_by_name(Db& db, std::string_view name);

// The counter's search: live, active prescribers whose name holds `q` or whose registration
// number starts with it (ASCII letters in any case, `q` trimmed and matched literally; an
// empty `q` matches all), the most billed first, then by name without regard to case; at most
// kPrescriberSearchRows.
StorageResult<std::vector<Prescriber>> find_prescribers(Db& db, std::string_view q);

// The next row of a statement selecting id, name, reg_no, clinic, phone; none at the end.
StorageResult<std::optional<Prescriber>> next_prescriber_row(Stmt& stmt);

}  // namespace rv::storage
