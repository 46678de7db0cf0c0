#pragma once
// One staff account as the core sees it. The last three fields never leave the core: the
// account's JSON form stops at last_login_at.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/enums.hpp"
#include "storage/identity.hpp"

namespace rv::storage {

struct User {
  RowId id;
  std::string username;
  std::string display_name;
  domain::Role role = domain::Role::Cashier;  // the most senior role
  std::vector<domain::Role> extra_roles;      // junior roles also held; none for an admin
  bool active = true;
  bool must_change_pw = false;
  std::string qualification;
  std::string registration_no;
  bool has_signature = false;
  std::int64_t version = 1;
  bool is_owner = false;
  std::optional<std::int64_t> last_login_at;  // newest "auth.login" entry
  std::string password_hash;
  std::int64_t failed_attempts = 0;
  std::optional<std::int64_t> locked_until;
};

// The values of a new account, already cleaned and checked by the caller.
struct NewUser {
  std::string username;
  std::string display_name;
  domain::Role role = domain::Role::Cashier;
  std::vector<domain::Role> extra_roles;
  std::string password_hash;
  bool must_change_pw = true;
  std::string qualification;
  std::string registration_no;
  bool is_owner = false;
};

// What an edit of an account writes.
struct UserChange {
  std::string display_name;
  domain::Role role = domain::Role::Cashier;
  std::vector<domain::Role> extra_roles;
  bool active = true;
  std::string qualification;
  std::string registration_no;
};

}  // namespace rv::storage
