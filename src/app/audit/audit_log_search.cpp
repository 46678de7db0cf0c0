#include "app/audit/audit_log_search.hpp"

#include "app/auth/access.hpp"
#include "app/frame/guards.hpp"
#include "domain/try.hpp"

namespace rv::app {

AppResult<storage::AuditPage> search_audit_log(AppState& app, std::string_view token,
                                               const storage::AuditQuery& query) {
  RV_TRY(require_permission(app, token, Permission::AuditRead));
  if (auto problem = storage::check_audit_query(query)) {
    return std::unexpected(validation_error(std::move(*problem)));
  }
  RV_ASSIGN(auto db, lock_db(app));
  auto page = storage::query_audit(*db, query);
  if (!page) return std::unexpected(map_storage_error(page.error()));
  return std::move(*page);
}

}  // namespace rv::app
