/*
 * Answers the audit screen's two reads and sets out how their arguments and results cross the
 * wire. A search runs the query's own checks, then takes a read connection, then queries; the
 * people list has no input to check and starts at the connection. Both turn a storage failure into
 * an application error on the way out. The layouts below tie each wire key to a struct member, and
 * nested records are reached through their own layouts.
 */
#include "app/audit/audit_log_search.hpp"

#include "app/auth/access.hpp"
#include "app/base/mapped.hpp"
#include "app/base/read_connection.hpp"
#include "domain/try.hpp"

namespace rv::app {

// The actor is not looked at here, so the permission must already have been settled by the caller.
AppResult<storage::AuditPage> audit_search(AppState& app, const Actor&, const AuditSearchArgs& args) {
  // Checked before a connection is taken, so a refused query costs no read; a value here is the
  // sentence saying what is wrong.
  if (auto problem = storage::check_audit_query(args.query)) {
    return std::unexpected(validation_error(std::move(*problem)));
  }
  RV_ASSIGN(auto db, read_db(app));
  // `db` stays in scope until the result is built, so the connection is held for the whole read.
  return read_or_map(storage::query_audit(*db, args.query));
}

AppResult<std::vector<storage::AuditPerson>> audit_people(AppState& app, const Actor&) {
  RV_ASSIGN(auto db, read_db(app));
  return read_or_map(storage::list_audit_people(*db));
}

}  // namespace rv::app

namespace rv::app::wire {

using storage::AuditPage;
using storage::AuditPerson;
using storage::AuditQuery;
using storage::AuditRow;

// A key missing here still parses when it is Optional or Defaulted: an empty query object arrives
// with limit 0, which audit_search then turns into a validation error.
template <>
const RecordSpec<AuditQuery>& WireRecord<AuditQuery>::layout() {
  // Built once, on the first call, and kept for the life of the program, so the returned reference
  // stays valid.
  static const RecordSpec<AuditQuery> s{
      "AuditQuery",
      {
          field<Opt<Text>>("user_id", Presence::Optional, &AuditQuery::user_id),
          field<Opt<I64>>("from_ms", Presence::Optional, &AuditQuery::from_ms),
          field<Opt<I64>>("to_ms", Presence::Optional, &AuditQuery::to_ms),
          field<ListOf<Text>>("actions", Presence::Defaulted, &AuditQuery::actions),
          field<ListOf<Text>>("exclude_actions", Presence::Defaulted, &AuditQuery::exclude_actions),
          field<Text>("q", Presence::Defaulted, &AuditQuery::q),
          field<Opt<I64>>("before_seq", Presence::Optional, &AuditQuery::before_seq),
          field<U32>("limit", Presence::Defaulted, &AuditQuery::limit),
      }};
  return s;
}

// The query is the one Required key, so a search without filters must still send the object.
template <>
const RecordSpec<AuditSearchArgs>& WireRecord<AuditSearchArgs>::layout() {
  static const RecordSpec<AuditSearchArgs> s{
      "AuditSearchArgs", {field<Rec<AuditQuery>>("query", Presence::Required, &AuditSearchArgs::query)}};
  return s;
}

// Only the members that can be empty are Optional; a new member of the row needs an entry here to
// reach the screen.
template <>
const RecordSpec<AuditRow>& WireRecord<AuditRow>::layout() {
  static const RecordSpec<AuditRow> s{
      "AuditRow",
      {
          field<I64>("seq", Presence::Required, &AuditRow::seq),
          field<I64>("at", Presence::Required, &AuditRow::at),
          field<Opt<Text>>("user_name", Presence::Optional, &AuditRow::user_name),
          field<Text>("action", Presence::Required, &AuditRow::action),
          field<Opt<Text>>("entity", Presence::Optional, &AuditRow::entity),
          field<Opt<Text>>("entity_id", Presence::Optional, &AuditRow::entity_id),
          field<Text>("detail", Presence::Required, &AuditRow::detail),
          field<Opt<Text>>("entity_label", Presence::Optional, &AuditRow::entity_label),
          field<Opt<Text>>("bill_id", Presence::Optional, &AuditRow::bill_id),
      }};
  return s;
}

template <>
const RecordSpec<AuditPage>& WireRecord<AuditPage>::layout() {
  static const RecordSpec<AuditPage> s{
      "AuditPage",
      {
          field<ListOf<Rec<AuditRow>>>("rows", Presence::Required, &AuditPage::rows),
          field<Flag>("has_more", Presence::Required, &AuditPage::has_more),
      }};
  return s;
}

template <>
const RecordSpec<AuditPerson>& WireRecord<AuditPerson>::layout() {
  static const RecordSpec<AuditPerson> s{
      "AuditPerson",
      {
          field<Text>("user_id", Presence::Required, &AuditPerson::user_id),
          field<Text>("name", Presence::Required, &AuditPerson::name),
          field<Flag>("former", Presence::Required, &AuditPerson::former),
      }};
  return s;
}

}  // namespace rv::app::wire
