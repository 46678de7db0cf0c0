#pragma once
// The encrypted database file: opening and keying it with the connection's fixed settings,
// the integrity check, and encrypted copies of an open database.
#include <cstdint>
#include <filesystem>
#include <span>

#include "storage/sqlite.hpp"
#include "storage/storage_error.hpp"

namespace rv::storage {

// The 32 random bytes of the database key (as the secret store hands them out). It goes to
// the engine only as the raw-key text "x'<64 lower-case hex digits>'" through the key call or
// a bound parameter, never inside SQL text or a log line. A key of any other length is
// refused with WrongKey before the file is touched.
inline constexpr std::size_t kDatabaseKeySize = 32;
using DatabaseKeyView = std::span<const std::uint8_t>;

// Opens the file (created with mode 0600 when missing), keys it and applies the settings
// (busy timeout 5000 ms, WAL, synchronous FULL, foreign keys, secure delete, a 64 MiB page
// cache, temp store in memory). Errors: NoCipher when the engine has no encryption, WrongKey
// when the key does not open the file (the file is left unchanged), Sqlite for the rest.
// A half-opened connection is always closed before an error is returned.
StorageResult<Db> open_database(const std::filesystem::path& path, DatabaseKeyView key);

// "PRAGMA quick_check" (only its first row), then "PRAGMA cipher_integrity_check" (all rows
// joined with "; "). A problem is Integrity with the reported text; a failing statement Sqlite.
StorageResult<void> check_integrity(Db& db);
// check_integrity's outcome in about the time of one of its two checks: each reads the whole
// file, so they run side by side, the cipher check on `db` and the quick check on a second
// connection to `path` (opened with `key`) whose small page cache is recycled rather than
// grown, since the check reads every page and keeps none. The quick check's answer comes first,
// as in check_integrity; the cipher check's rows count only when it said "ok". The system is
// asked to read the file ahead in file order, so that a first start from a cold disk does not
// read it page by page in the trees' order. A second connection that cannot be opened is that
// open's error.
StorageResult<void> check_integrity_side_by_side(Db& db, const std::filesystem::path& path,
                                                 DatabaseKeyView key);
// The quick check alone, as check_integrity makes it.
StorageResult<void> quick_check(Db& db);

// Writes a complete copy of the connection's main database to `target`, encrypted with
// `key`. The target must not hold a database yet: it is created with mode 0600, and an
// existing non-empty file is refused. A path that is not valid UTF-8 is refused rather than
// altered. Path and key are bound as parameters of the ATTACH statement. A connection with
// an open transaction is refused before anything is touched (the transaction stays open).
// Errors: Sqlite.
StorageResult<void> export_encrypted(Db& db, const std::filesystem::path& target,
                                     DatabaseKeyView key);

// export_encrypted into a temporary sibling "." + the target's name + ".partial", synced, then
// renamed to `target` (and the folder synced): a copy cut short by a kill or a power cut never
// bears the target's name. A failed copy's sibling is removed. The target must not exist.
StorageResult<void> export_encrypted_durably(Db& db, const std::filesystem::path& target,
                                             DatabaseKeyView key);

// Removes from `folder` what export_encrypted_durably leaves when cut short by a kill (its
// temporary sibling and the engine's journal beside it); nothing else. Failures are ignored.
void remove_cut_short_copies(const std::filesystem::path& folder);

}  // namespace rv::storage
