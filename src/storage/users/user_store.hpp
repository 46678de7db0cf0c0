#pragma once
// The storage functions of the `users` table. Every function runs on the caller's
// connection: the caller holds the database lock and, for writes, has begun the
// transaction. Nothing here locks, begins, commits or writes an audit entry.
// A removed (soft-deleted) account is invisible to every read here.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "storage/audit.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"
#include "storage/users/user.hpp"

namespace rv::storage {

inline constexpr std::string_view kUsersTable = "users";

// The audit log's name for a user's row.
inline AuditEntity user_entity(const RowId& id) { return {std::string(kUsersTable), id}; }

// Accounts that are not deleted, inactive ones included. 0 means first-run setup is due.
StorageResult<std::int64_t> count_users(Db& db);

// Live, active accounts whose main role is admin (an extra role is never admin).
StorageResult<std::int64_t> count_active_admins(Db& db);

// Exact match of the stored (lower-case) name; the caller trims and lower-cases. No row: none.
StorageResult<std::optional<User>> find_user_by_username(Db& db,
                                                                  std::string_view username);

// No live row: NotFound "user".
StorageResult<User> get_user(Db& db, const RowId& id);

// Every live account ordered by display_name (byte order). The first row that does not read
// fails the whole list.
StorageResult<std::vector<User>> list_user_accounts(Db& db);

// The user list statement, to be read with next_user_row.
StorageResult<Stmt> prepare_user_list(Db& db);
// The next account of a statement selecting the user column list, or none at the end.
StorageResult<std::optional<User>> next_user_row(Stmt& stmt);
// Maps the current row of a statement selecting the user column list. A role text that does
// not parse fails as a conversion of its column carrying the parser's error.
StorageResult<User> map_user_row(const Stmt& stmt);

// A new UUIDv7 inserted through insert_row (scale-ready columns, version 1, change log).
StorageResult<RowId> insert_user(Db& db,
                                                   const InstallIdentity& identity,
                                                   const NewUser& user);

// password_hash, must_change_pw, failed_attempts 0, locked_until NULL through update_row
// without a version check. No live row: NotFound "users".
StorageResult<void> set_user_password(Db& db,
                                               const InstallIdentity& identity,
                                               const RowId& id,
                                               std::string_view password_hash,
                                               bool must_change_pw);

// The account's edit with the version the user saw: Conflict when it has another, NotFound
// "users" when it is gone.
StorageResult<void> update_user(Db& db, const InstallIdentity& identity, const RowId& id,
                                std::int64_t expected_version, const UserChange& change);
// The account switched on or off, without a version check.
StorageResult<void> set_user_active(Db& db, const InstallIdentity& identity, const RowId& id, bool active);
// The owner's mark, set or taken off, without a version check.
StorageResult<void> set_user_owner(Db& db, const InstallIdentity& identity, const RowId& id, bool is_owner);
// The signature image as given, or none, without a version check.
StorageResult<void> set_user_signature_png(Db& db, const InstallIdentity& identity, const RowId& id,
                                           std::optional<std::vector<std::uint8_t>> png);
// The account switched off and then soft-deleted: two writes, each with its change-log row.
StorageResult<void> delete_user(Db& db, const InstallIdentity& identity, const RowId& id);

// Plain update of the two sign-in columns: no version, no updated_at, no change log.
StorageResult<void> set_login_failures(Db& db, const RowId& id,
                                                std::int64_t failed_attempts,
                                                std::optional<std::int64_t> locked_until);

// What one wrong sign-in password left in the row.
struct LoginFailureCount {
  std::int64_t failed_attempts = 0;          // as stored: 0 when this one started a lock-out
  std::optional<std::int64_t> locked_until;  // set when this one started a lock-out
};

// Counts one wrong password in a single statement, so wrong passwords checked at the same
// time all count: attempts = stored + 1; above `lock_after` the row stores 0 attempts and
// locked_until = now + lock_ms, else the attempts and NULL. A row whose lock-out is still running (locked_until > now) is
// not touched: none. Plain update like set_login_failures.
StorageResult<std::optional<LoginFailureCount>> count_login_failure(
    Db& db, const RowId& id, std::int64_t now_ms, std::int64_t lock_after,
    std::int64_t lock_ms);

// What a sign-in with the right password re-reads under its transaction: none for an
// unknown id; a removed account is still seen, as removed.
struct UserSignInState {
  std::optional<std::int64_t> locked_until;
  bool active = false;
  bool removed = false;
};
StorageResult<std::optional<UserSignInState>> read_user_sign_in_state(Db& db, const RowId& id);

// must_change_pw of a live account; false for a removed or unknown one.
StorageResult<bool> read_must_change_pw(Db& db, const RowId& id);

// The stored signature image, or none (also none for an unknown id).
StorageResult<std::optional<std::vector<std::uint8_t>>> read_user_signature(
    Db& db, const RowId& id);

}  // namespace rv::storage
