#pragma once
// The `users` table's store (storage/users/user_store.hpp) as the account operations name it.
#include "storage/users/user.hpp"
#include "storage/users/user_store.hpp"

namespace rv::app {

using storage::count_active_admins;
using storage::count_login_failure;
using storage::count_users;
using storage::find_user_by_username;
using storage::get_user;
using storage::insert_user;
using storage::kUsersTable;
using storage::list_user_accounts;
using storage::LoginFailureCount;
using storage::map_user_row;
using storage::NewUser;
using storage::next_user_row;
using storage::prepare_user_list;
using storage::read_must_change_pw;
using storage::read_user_sign_in_state;
using storage::read_user_signature;
using storage::set_login_failures;
using storage::set_user_password;
using storage::User;
using storage::user_entity;

}  // namespace rv::app
