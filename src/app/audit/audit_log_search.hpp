#pragma once
// The audit screen's search: the permission and the query's own checks first, then one page
// read under the database lock.
#include <string_view>

#include "app/frame/app_error.hpp"
#include "app/frame/app_state.hpp"
#include "storage/audit_search.hpp"

namespace rv::app {

// Forbidden/Unauthenticated/Locked from the audit_read guard; Validation with the first failed
// check's sentence; storage failures mapped. Nothing is read before the checks pass.
AppResult<storage::AuditPage> search_audit_log(AppState& app, std::string_view token,
                                               const storage::AuditQuery& query);

}  // namespace rv::app
