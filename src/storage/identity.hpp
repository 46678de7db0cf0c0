#pragma once
// Where a row was written: the installation's org, branch and device ids, kept in the meta
// store of the database (so a restored backup brings its own), and the signed-in user.
// Also the row id type (UUID version 7) that every business row and these ids use.
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/storage_error.hpp"

namespace rv::storage {

class Db;

// A UUID; new ids are version 7 (time-ordered). Text form: lower-case, hyphenated, 36 chars.
struct RowId {
  std::array<std::uint8_t, 16> bytes{};

  std::string text() const;
  auto operator<=>(const RowId&) const = default;
};

// A new UUIDv7 from the clock and the operating system's random bytes.
RowId new_row_id();
// A UUID in any usual text form: hyphenated, 32 hex digits, in braces, or behind "urn:uuid:";
// hex digits in either case. nullopt for anything else.
std::optional<RowId> parse_row_id(std::string_view text);

struct InstallIds {
  std::string org_id;
  std::string branch_id;
  std::string device_id;
};

struct InstallIdentity {
  std::string org_id;
  std::string branch_id;
  std::string device_id;
  std::optional<RowId> created_by;  // the signed-in user; unset for the system's own writes
};

// Reads meta "org_id", "branch_id", "device_id" in this order and makes each one that is
// missing (a new UUIDv7, written alone, outside any transaction). Stored values are used
// unchanged, valid or not. The first failure ends it; keys written before it stay written.
StorageResult<InstallIds> ensure_install_ids(Db& db);

// The identity of start-up: the three ids and no user.
InstallIdentity new_install_identity(std::string org_id, std::string branch_id,
                                     std::string device_id);

}  // namespace rv::storage
