#pragma once
// The staff account records as the account operations name them; they live in storage/users.
#include "storage/users/user.hpp"

namespace rv::app {

using storage::NewUser;
using storage::User;

}  // namespace rv::app
