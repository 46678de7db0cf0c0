#pragma once
// Handing the shop's ownership to another active admin.
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// transfer_ownership's arguments.
struct TransferArgs {
  storage::RowId to_user_id;
  std::string password;
};
// Behind the row's users_manage guard: the owner ("hand over ownership"); the owner's own
// password checked with no lock held (Validation "Your password is wrong", counted by
// count_wrong_password); the target must exist, not be the owner ("You are already the owner")
// and be an active admin ("Ownership can only go to an active admin — make them an admin
// first"). No session ends.
AppResult<void> transfer_ownership(AppState& app, const Actor& actor, const TransferArgs& args);

struct OwnerTransfer {
  storage::RowId owner_id;            // the actor, the former owner
  storage::InstallIdentity identity;  // the actor's
  storage::RowId new_owner_id;
};
// One transaction: the old flag cleared first (the one-owner index holds at every statement),
// then the new one set, then "users.owner_transfer" about the new owner.
storage::StorageResult<void> write_owner_transfer(storage::Db& db, const OwnerTransfer& t);

}  // namespace rv::app
