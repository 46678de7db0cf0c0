#pragma once
// The storage functions of the `users` table. Every function runs on the caller's
// connection: the caller holds the database lock and, for writes, has begun the
// transaction. Nothing here locks, begins, commits or writes an audit entry.
#include <cstdint>

#include "storage/sqlite.hpp"

namespace rv::app {

// Accounts that are not deleted, inactive ones included. 0 means first-run setup is due.
storage::StorageResult<std::int64_t> count_users(storage::Db& db);

// Live, active accounts whose main role is admin (an extra role is never admin).
storage::StorageResult<std::int64_t> count_active_admins(storage::Db& db);

}  // namespace rv::app
