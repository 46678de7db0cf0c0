/*
 * Both counts are single-value SQL queries that skip soft-deleted rows; the admin count looks at
 * the main role column alone.
 */
#include "app/auth/user_store.hpp"

namespace rv::app {

storage::StorageResult<std::int64_t> count_users(storage::Db& db) {
  return db.query_int("SELECT count(*) FROM users WHERE deleted_at IS NULL");
}

storage::StorageResult<std::int64_t> count_active_admins(storage::Db& db) {
  return db.query_int(
      "SELECT count(*) FROM users WHERE deleted_at IS NULL AND active = 1 AND role = 'admin'");
}

}  // namespace rv::app
