/*
 * Turns staff-screen requests into checked and audited account writes. save_user settles the name
 * and the roles, then goes to create_account or, with the database guard held, to
 * update_account_locked; remove_user runs its own checks under the same kind of guard. The write_
 * functions pair a row change with its audit entry through storage::write_audited. Updates and
 * removals give up the guard before they return an error, and they end sessions only after the
 * write has succeeded.
 */
#include "app/auth/user_accounts.hpp"

#include <algorithm>

#include "app/auth/access.hpp"
#include "app/auth/password_hash.hpp"
#include "app/auth/sessions.hpp"
#include "app/base/guards.hpp"
#include "app/base/mapped.hpp"
#include "app/base/read_connection.hpp"
#include "domain/checks.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/audit.hpp"
#include "storage/users/user_store.hpp"

namespace rv::app {
namespace {

using domain::Role;
using storage::count_active_admins;
using storage::get_user;
using storage::insert_user;
using storage::list_user_accounts;
using storage::NewUser;
using storage::User;
using storage::user_entity;

std::string trimmed(std::string_view text) { return std::string(domain::trim_unicode(text)); }

bool chosen(const std::vector<Role>& roles, Role role) {
  return std::ranges::find(roles, role) != roles.end();
}

}  // namespace

AppError password_required_error() { return validation_error("Password is required"); }
AppError owner_account_error() {
  return AppError::forbidden("Only the owner can change the owner's account");
}
AppError no_such_user_error() { return validation_error("No such user"); }

nlohmann::json role_json(Role role) { return std::string(domain::role_text(role)); }

// Starts from an explicit array so that an empty list is written as [] and not as null.
nlohmann::json roles_json(const std::vector<Role>& roles) {
  nlohmann::json list = nlohmann::json::array();
  for (Role role : roles) list.push_back(role_json(role));
  return list;
}

// Tests the roles from senior to junior, so input order and repeats don't matter: cashier, store,
// pharmacist gives Pharmacist with extras store, cashier. The fixed order of the extras matters to
// update_account_locked, which compares them with the stored list element by element; a mere
// reordering would otherwise count as a change and end sessions.
AppResult<ChosenRoles> choose_roles(const std::vector<Role>& roles) {
  if (chosen(roles, Role::Admin)) return ChosenRoles{Role::Admin, {}};
  if (chosen(roles, Role::Pharmacist)) {
    ChosenRoles out{Role::Pharmacist, {}};
    if (chosen(roles, Role::Store)) out.extra_roles.push_back(Role::Store);
    if (chosen(roles, Role::Cashier)) out.extra_roles.push_back(Role::Cashier);
    return out;
  }
  if (chosen(roles, Role::Store)) {
    ChosenRoles out{Role::Store, {}};
    if (chosen(roles, Role::Cashier)) out.extra_roles.push_back(Role::Cashier);
    return out;
  }
  if (chosen(roles, Role::Cashier)) return ChosenRoles{Role::Cashier, {}};
  return std::unexpected(validation_error("choose at least one role"));
}

storage::StorageResult<storage::RowId> write_user_create(storage::Db& db, const UserCreate& c) {
  nlohmann::json detail{{"extra_roles", roles_json(c.extra_roles)}, {"role", role_json(c.role)}};
  // The audit entry starts without an entity because the new row has no id yet; the callback fills
  // it in once insert_user has answered.
  return storage::write_audited(
      db, {c.actor_id, "users.create", std::nullopt, std::move(detail)},
      [&](storage::Db& db, storage::AuditNote& entry) -> storage::StorageResult<storage::RowId> {
        // The values are positional and must follow NewUser's field order. The two flags are easy
        // to swap: true makes the user change the password at first sign-in, the last false says
        // not the owner.
        NewUser user{c.username,      trimmed(c.display_name),  c.role,
                     c.extra_roles,   c.password_hash,          true,
                     trimmed(c.qualification), trimmed(c.registration_no), false};
        RV_ASSIGN(storage::RowId id, insert_user(db, c.identity, user));
        entry.entity = user_entity(id);
        return id;
      });
}

storage::StorageResult<void> write_user_update(storage::Db& db, const UserUpdate& u) {
  nlohmann::json detail{{"active", u.active},
                        {"extra_roles", roles_json(u.extra_roles)},
                        {"role", role_json(u.role)}};
  return storage::write_audited(
      db, {u.actor_id, "users.update", user_entity(u.id), std::move(detail)}, [&](storage::Db& db) {
        // Username and password are not among the fields passed on, so an update leaves both as
        // they were. A stale expected_version comes back as a conflict.
        return storage::update_user(db, u.identity, u.id, u.expected_version,
                                    {.display_name = trimmed(u.display_name),
                                     .role = u.role,
                                     .extra_roles = u.extra_roles,
                                     .active = u.active,
                                     .qualification = trimmed(u.qualification),
                                     .registration_no = trimmed(u.registration_no)});
      });
}

storage::StorageResult<void> write_user_removal(storage::Db& db, const UserRemoval& r) {
  // The role in the audit detail is the caller's; remove_user takes it from the row it loaded
  // under the same guard.
  return storage::write_audited(
      db, {r.actor_id, "users.remove", user_entity(r.id), nlohmann::json{{"role", role_json(r.role)}}},
      [&](storage::Db& db) { return storage::delete_user(db, r.identity, r.id); });
}

namespace {

AppResult<storage::RowId> create_account(AppState& app, const Actor& actor, const ChosenRoles& roles,
                                         const UserInput& input) {
  // No database guard is held yet, so this check takes the AppState; update and removal hold one
  // already and use require_owner_locked on that connection.
  if (roles.role == Role::Admin) RV_TRY(require_owner(app, actor, "add another admin"));
  // The checked result, not the raw input, is stored: "  Meera.K " becomes "meera.k".
  auto username = domain::check_username(input.username);
  if (!username) return std::unexpected(domain_error_bare(username.error()));
  if (!input.password) return std::unexpected(password_required_error());
  if (auto ok = domain::check_password_length(*input.password); !ok) {
    return std::unexpected(domain_error_bare(ok.error()));
  }
  auto hash = make_password_hash(*input.password);
  if (!hash) return std::unexpected(crypto_error_to_app_error(hash.error()));
  UserCreate create{actor.user_id,      actor.identity,   std::move(*username),
                    input.display_name, roles.role,       roles.extra_roles,
                    std::move(*hash),   input.qualification, input.registration_no};
  RV_ASSIGN(DbGuard db, lock_db(app));
  // The outcome is kept in id so that the guard can be handed back first and the error mapped
  // afterwards; db must not be used once it is moved from.
  auto id = write_user_create(*db, create);
  unlock_db(std::move(db));
  return read_or_map(std::move(id));
}

// The checks and the write of an update, all under one hold of the database lock. Answers
// whether the account's sessions must end.
AppResult<bool> update_account_locked(storage::Db& db, const Actor& actor, const UserKey& key,
                                      const ChosenRoles& roles, const UserInput& input) {
  RV_ASSIGN(const User stored, read_or_map(get_user(db, key.id)));

  // Nobody but the owner may save this row, not even to change the name. The owner may, as long as
  // the save keeps the admin role and the active flag.
  if (stored.is_owner) {
    if (actor.user_id != stored.id) return std::unexpected(owner_account_error());
    if (roles.role != Role::Admin || !input.active) {
      return std::unexpected(
          validation_error("The owner stays an active admin — hand over ownership first"));
    }
  } else if (roles.role == Role::Admin || stored.role == Role::Admin) {
    // Only a change of role or active flag needs the owner. One admin may rename another, since
    // both values then match the stored ones, but making a cashier an admin changes the role and
    // is checked.
    if (roles.role != stored.role || input.active != stored.active) {
      RV_TRY(require_owner_locked(db, actor, "change an admin account"));
    }
  }

  const bool stays_active_admin = roles.role == Role::Admin && input.active;
  // The count is needed only when this save takes away an active admin. The stored row is still
  // counted at this point, so 1 means that nobody would remain, while 2 leaves one.
  if (stored.role == Role::Admin && stored.active && !stays_active_admin) {
    RV_ASSIGN(const std::int64_t admins, read_or_map(count_active_admins(db)));
    if (admins < 2) return std::unexpected(validation_error("At least one active admin must remain"));
  }

  UserUpdate update{actor.user_id,       actor.identity, key.id,      key.version,
                    input.display_name,  input.active,   input.qualification,
                    input.registration_no, roles.role,   roles.extra_roles};
  RV_TRY(read_or_map(write_user_update(db, update)));
  // Reached only after the write. An inactive input answers true even if the account was inactive
  // before; a changed name or qualification alone answers false.
  return roles.role != stored.role || roles.extra_roles != stored.extra_roles || !input.active;
}

}  // namespace

AppResult<std::vector<User>> list_users(AppState& app, const Actor&) {
  RV_ASSIGN(ReadGuard db, read_db(app));
  auto users = list_user_accounts(*db);
  end_read(std::move(db));
  return read_or_map(std::move(users));
}

AppResult<storage::RowId> save_user(AppState& app, const Actor& actor, const SaveUserArgs& args) {
  const std::optional<UserKey>& key = args.id;
  const UserInput& input = args.input;
  // A name of nothing but white space counts as empty. This comes before the role check, so a
  // request that fails both reports the name.
  if (domain::trim_unicode(input.display_name).empty()) {
    return std::unexpected(validation_error("Name is required"));
  }
  RV_ASSIGN(ChosenRoles roles, choose_roles(input.roles));
  if (!key) return create_account(app, actor, roles, input);

  bool end_sessions = false;
  {
    RV_ASSIGN(DbGuard db, lock_db(app));
    auto updated = update_account_locked(*db, actor, *key, roles, input);
    // The guard goes back whether the update worked or not, and only then is the result looked at.
    unlock_db(std::move(db));
    if (!updated) return std::unexpected(std::move(updated).error());
    end_sessions = *updated;
  }
  if (end_sessions) RV_TRY(end_user_sessions(app, key->id));
  return key->id;
}

AppResult<void> remove_user(AppState& app, const Actor& actor, const UserIdArgs& args) {
  const storage::RowId& user_id = args.user_id;
  if (user_id == actor.user_id) {
    return std::unexpected(validation_error("You can't remove your own account"));
  }
  {
    RV_ASSIGN(DbGuard db, lock_db(app));
    // The lambda confines the early returns of its checks, so every refusal still reaches
    // unlock_db below.
    auto removed = [&]() -> AppResult<void> {
      RV_ASSIGN(const User target, read_or_map(get_user(*db, user_id)));
      if (target.is_owner) {
        return std::unexpected(
            validation_error("The owner can't be removed — hand over ownership first"));
      }
      if (target.role == Role::Admin) RV_TRY(require_owner_locked(*db, actor, "remove an admin"));
      return read_or_map(write_user_removal(*db, {actor.user_id, actor.identity, user_id, target.role}));
    }();
    unlock_db(std::move(db));
    // A refused removal returns here, which leaves the target's sessions alone.
    RV_TRY(removed);
  }
  return end_user_sessions(app, user_id);
}

}  // namespace rv::app
