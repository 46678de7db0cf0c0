/*
 * Reads and writes staff accounts and keeps their sign-in failure counts. The kUser layout gives
 * the select list to three queries and the mapping to map_user_row, so a lookup by name, one by id
 * and the full list read the same way. Edits go through update_row, with a version to compare in
 * update_user and none in the single-purpose setters; the two failure writers issue their own
 * UPDATE instead. Removed accounts keep their row, so the account reads filter on deleted_at,
 * while the sign-in state and signature reads do not.
 */
#include "storage/users/user_store.hpp"

#include <string>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/audit.hpp"
#include "storage/row_layout.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace user_rows {
using namespace row;

// Over users. The last sign-in is the newest "auth.login" entry, looked up through the audit
// log's entity index (sign-in entries are always about the user's own row).
constexpr auto kUser = row_layout(
    col<Id>("id", &User::id),
    col<Text>("username", &User::username),
    col<Text>("display_name", &User::display_name),
    col<Enum<&domain::parse_role>>("role", &User::role),
    col<Bool>("active", &User::active),
    col<Bool>("must_change_pw", &User::must_change_pw),
    col<Text>("qualification", &User::qualification),
    col<Text>("registration_no", &User::registration_no),
    col<Bool>("signature_png IS NOT NULL", &User::has_signature),
    col<I64>("version", &User::version),
    col<Text>("password_hash", &User::password_hash),
    col<I64>("failed_attempts", &User::failed_attempts),
    col<OptI64>("locked_until", &User::locked_until),
    col<Bool>("is_owner", &User::is_owner),
    col<OptI64>(kLastLoginAtSql, &User::last_login_at),
    col<Enum<&domain::parse_role_list>>("extra_roles", &User::extra_roles));

// What a counted wrong password leaves in the row.
constexpr auto kLoginFailure = row_layout(
    col<I64>("failed_attempts", &LoginFailureCount::failed_attempts),
    col<OptI64>("locked_until", &LoginFailureCount::locked_until));

// removed comes from deleted_at, so a removed account is reported as such rather than as a missing
// row.
constexpr auto kSignInState = row_layout(
    col<OptI64>("locked_until", &UserSignInState::locked_until),
    col<Bool>("active", &UserSignInState::active),
    col<Bool>("deleted_at IS NOT NULL", &UserSignInState::removed));

}  // namespace user_rows

namespace {

const std::string& user_columns() {
  static const std::string columns = row::select_list(user_rows::kUser);
  return columns;
}

const std::string& select_by_username_sql() {
  static const std::string sql = fmt::format(
      "SELECT {} FROM {} WHERE username = ?1 AND deleted_at IS NULL", user_columns(), kUsersTable);
  return sql;
}

const std::string& select_by_id_sql() {
  static const std::string sql = fmt::format(
      "SELECT {} FROM {} WHERE id = ?1 AND deleted_at IS NULL", user_columns(), kUsersTable);
  return sql;
}

const std::string& select_list_sql() {
  static const std::string sql =
      fmt::format("SELECT {} FROM {} WHERE deleted_at IS NULL ORDER BY display_name",
                  user_columns(), kUsersTable);
  return sql;
}

}  // namespace

// Inactive accounts count too; removed ones do not.
StorageResult<std::int64_t> count_users(Db& db) {
  return db.query_int("SELECT count(*) FROM users WHERE deleted_at IS NULL");
}

// Only the main role column is tested: an account with another main role does not count, whatever
// its extra_roles hold.
StorageResult<std::int64_t> count_active_admins(Db& db) {
  return db.query_int(
      "SELECT count(*) FROM users WHERE deleted_at IS NULL AND active = 1 AND role = 'admin'");
}

StorageResult<User> map_user_row(const Stmt& stmt) { return row::read_row(user_rows::kUser, stmt); }

// An unknown or removed username is an empty result, not an error; get_user answers NotFound for
// the same case.
StorageResult<std::optional<User>> find_user_by_username(Db& db,
                                                         std::string_view username) {
  RV_ASSIGN(auto row, db.query_row(select_by_username_sql(), username));
  if (!row) return std::optional<User>{};
  RV_ASSIGN(User user, map_user_row(*row));
  return std::optional<User>{std::move(user)};
}

StorageResult<User> get_user(Db& db, const RowId& id) {
  RV_ASSIGN(auto row, db.query_row(select_by_id_sql(), id.text()));
  if (!row) return std::unexpected(StorageError::not_found("user"));
  return map_user_row(*row);
}

// For reading accounts one by one with next_user_row; list_user_accounts uses the pair to gather
// them all.
StorageResult<Stmt> prepare_user_list(Db& db) {
  return db.prepare(select_list_sql());
}

// Steps before it maps, so a freshly prepared statement can be passed straight in; the empty
// result marks the end.
StorageResult<std::optional<User>> next_user_row(Stmt& stmt) {
  RV_ASSIGN(bool has_row, stmt.step());
  if (!has_row) return std::optional<User>{};
  RV_ASSIGN(User user, map_user_row(stmt));
  return std::optional<User>{std::move(user)};
}

StorageResult<std::vector<User>> list_user_accounts(Db& db) {
  RV_ASSIGN(Stmt stmt, prepare_user_list(db));
  std::vector<User> users;
  for (;;) {
    RV_ASSIGN(std::optional<User> user, next_user_row(stmt));
    if (!user) break;
    users.push_back(std::move(*user));
  }
  return users;
}

StorageResult<RowId> insert_user(Db& db,
                                          const InstallIdentity& identity,
                                          const NewUser& user) {
  // The id is made here and handed back only once the insert has succeeded; RV_TRY returns the
  // error first.
  const RowId id = new_row_id();
  RV_TRY(insert_row(db, kUsersTable, identity, id,
                             {
                                 {"username", user.username},
                                 {"display_name", user.display_name},
                                 {"role", domain::role_text(user.role)},
                                 {"extra_roles", domain::join_roles(user.extra_roles)},
                                 {"password_hash", user.password_hash},
                                 {"must_change_pw", user.must_change_pw},
                                 {"qualification", user.qualification},
                                 {"registration_no", user.registration_no},
                                 {"is_owner", user.is_owner},
                             }));
  return id;
}

// Leaves the username, password, signature and owner flag alone. The extra roles are stored as one
// joined text, which parse_role_list reads back.
StorageResult<void> update_user(Db& db, const InstallIdentity& identity, const RowId& id,
                                std::int64_t expected_version, const UserChange& change) {
  return update_row(db, kUsersTable, identity, id, expected_version,
                    {
                        {"display_name", change.display_name},
                        {"role", domain::role_text(change.role)},
                        {"extra_roles", domain::join_roles(change.extra_roles)},
                        {"active", change.active},
                        {"qualification", change.qualification},
                        {"registration_no", change.registration_no},
                    });
}

// No expected version is passed, so the change does not depend on which version the caller last
// saw.
StorageResult<void> set_user_active(Db& db, const InstallIdentity& identity, const RowId& id, bool active) {
  return update_row(db, kUsersTable, identity, id, std::nullopt, {{"active", active}});
}

StorageResult<void> set_user_owner(Db& db, const InstallIdentity& identity, const RowId& id, bool is_owner) {
  return update_row(db, kUsersTable, identity, id, std::nullopt, {{"is_owner", is_owner}});
}

StorageResult<void> set_user_signature_png(Db& db, const InstallIdentity& identity, const RowId& id,
                                           std::optional<std::vector<std::uint8_t>> png) {
  return update_row(db, kUsersTable, identity, id, std::nullopt,
                    {{"signature_png", png ? SqlValue(std::move(*png)) : SqlValue()}});
}

// Switches the account off before the soft delete, so the row left behind is inactive as well.
// These are two writes with nothing here joining them; a transaction around the call is what keeps
// them together.
StorageResult<void> delete_user(Db& db, const InstallIdentity& identity, const RowId& id) {
  RV_TRY(set_user_active(db, identity, id, false));
  return soft_delete(db, kUsersTable, identity, id);
}

// A new password also clears the failure count and any lock, so an earlier lockout does not
// outlast the reset.
StorageResult<void> set_user_password(Db& db, const InstallIdentity& identity,
                                      const RowId& id, std::string_view password_hash,
                                      bool must_change_pw) {
  return update_row(db, kUsersTable, identity, id, std::nullopt,
                             {
                                 {"password_hash", password_hash},
                                 {"must_change_pw", must_change_pw},
                                 {"failed_attempts", 0},
                                 {"locked_until", nullptr},
                             });
}

// Sets the count and lock directly, past update_row: the statement leaves version alone and takes
// no identity. An id without a row changes nothing and still succeeds.
StorageResult<void> set_login_failures(Db& db, const RowId& id,
                                       std::int64_t failed_attempts,
                                       std::optional<std::int64_t> locked_until) {
  RV_TRY(db.execute("UPDATE users SET failed_attempts = ?1, locked_until = ?2 WHERE id = ?3",
                    failed_attempts, locked_until, id.text()));
  return {};
}

// Counts and locks in one UPDATE, so no other write can fall between reading the old count and
// storing the new one. With lock_after 5, five failures leave counts 1 to 5 and no lock; the sixth
// gives 6 > 5, so the count returns to 0 and locked_until becomes now_ms + lock_ms. While the lock
// runs the WHERE matches nothing and the result is empty, as it is for an unknown id. Once
// locked_until <= now_ms, the next failure starts at 1 and clears the old lock.
StorageResult<std::optional<LoginFailureCount>> count_login_failure(
    Db& db, const RowId& id, std::int64_t now_ms, std::int64_t lock_after,
    std::int64_t lock_ms) {
  // Both CASEs read the row's old failed_attempts.
  static const std::string sql = fmt::format(
      "UPDATE users SET "
      "failed_attempts = CASE WHEN failed_attempts + 1 > ?2 THEN 0 ELSE failed_attempts + 1 END, "
      "locked_until = CASE WHEN failed_attempts + 1 > ?2 THEN ?4 ELSE NULL END "
      "WHERE id = ?1 AND (locked_until IS NULL OR locked_until <= ?3) RETURNING {}",
      row::select_list(user_rows::kLoginFailure));
  RV_ASSIGN(auto row, db.query_row(sql, id.text(), lock_after, now_ms, now_ms + lock_ms));
  if (!row) return std::optional<LoginFailureCount>{};
  RV_ASSIGN(const LoginFailureCount count, row::read_row(user_rows::kLoginFailure, *row));
  // RETURNING rows are produced before the statement finishes; run it to the end.
  RV_TRY(row->run());
  return std::optional<LoginFailureCount>{count};
}

StorageResult<std::optional<UserSignInState>> read_user_sign_in_state(Db& db, const RowId& id) {
  static const std::string sql =
      fmt::format("SELECT {} FROM users WHERE id = ?1", row::select_list(user_rows::kSignInState));
  RV_ASSIGN(auto row, db.query_row(sql, id.text()));
  if (!row) return std::optional<UserSignInState>{};
  RV_ASSIGN(UserSignInState state, row::read_row(user_rows::kSignInState, *row));
  return std::optional<UserSignInState>{state};
}

StorageResult<bool> read_must_change_pw(Db& db, const RowId& id) {
  RV_ASSIGN(auto row, db.query_row("SELECT must_change_pw FROM users WHERE id = ?1 AND deleted_at IS NULL",
                                   id.text()));
  // An unknown or removed user reads as false.
  return row && row->int64(0) != 0;
}

// Removed accounts are not filtered out, so their signature can still be read. An unknown id gives
// an empty result, not an error.
StorageResult<std::optional<std::vector<std::uint8_t>>> read_user_signature(
    Db& db, const RowId& id) {
  RV_ASSIGN(auto row, db.query_row("SELECT signature_png FROM users WHERE id = ?1", id.text()));
  if (!row) return std::optional<std::vector<std::uint8_t>>{};
  return row->opt_blob(0);
}

}  // namespace rv::storage
