#pragma once
// The audit screen: one page of the log, and the people for its staff filter.
#include "app/audit/audit_log_search.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kAuditCommands[] = {
    command<&app::audit_search>("audit_search", needs(Permission::AuditRead)),
    command<&app::audit_people>("audit_people", needs(Permission::AuditRead)),
};

}  // namespace rv::desktop::commands
