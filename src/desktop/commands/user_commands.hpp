#pragma once
// Staff accounts, for admins: list, save, reset a password, remove, hand over ownership.
#include "app/auth/ownership.hpp"
#include "app/auth/passwords.hpp"
#include "app/auth/user_accounts.hpp"
#include "app/auth/user_wire.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kUserCommands[] = {
    command<&app::list_users>("list_users", needs(Permission::UsersManage)),
    command<&app::save_user>("save_user", needs(Permission::UsersManage)),
    command<&app::admin_reset_password>("admin_reset_password", needs(Permission::UsersManage)),
    command<&app::remove_user>("remove_user", needs(Permission::UsersManage)),
    command<&app::transfer_ownership>("transfer_ownership", needs(Permission::UsersManage)),
};

}  // namespace rv::desktop::commands
