#pragma once
// The audit screen's search and its people filter: the permission and the query's own checks
// first, then one read under the database lock.
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/wire/reader.hpp"
#include "storage/audit_search.hpp"

namespace rv::app {

struct AuditSearchArgs {
  storage::AuditQuery query;
};

// Validation with the first failed check's sentence; storage failures mapped. Nothing is read
// before the checks pass. The audit_read guard is the row's.
AppResult<storage::AuditPage> audit_search(AppState& app, const Actor& actor, const AuditSearchArgs& args);

// Every account ever made for the staff filter, current ones first.
AppResult<std::vector<storage::AuditPerson>> audit_people(AppState& app, const Actor& actor);

}  // namespace rv::app

namespace rv::app::wire {
// Absent keys keep their defaults (limit 0, which the checks refuse).
template <> const RecordSpec<storage::AuditQuery>& WireRecord<storage::AuditQuery>::layout();
template <> const RecordSpec<AuditSearchArgs>& WireRecord<AuditSearchArgs>::layout();
template <> const RecordSpec<storage::AuditRow>& WireRecord<storage::AuditRow>::layout();
template <> const RecordSpec<storage::AuditPage>& WireRecord<storage::AuditPage>::layout();
template <> const RecordSpec<storage::AuditPerson>& WireRecord<storage::AuditPerson>::layout();
}  // namespace rv::app::wire
