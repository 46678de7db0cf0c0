/*
 * Collects a diagnostic snapshot of the installation and can save it as a JSON file. Both commands
 * go through collect_support_facts, which fills in the version and machine facts first, passes one
 * database handle to collect_locked for the rest, and stamps the time last. support_bundle then
 * adds an audit entry and writes the text made from the same facts it returns. The record layouts
 * at the end fix the member names and their order in that text.
 */
#include "app/support/support_facts.hpp"

#include <fmt/format.h>
#include <sys/utsname.h>

#include <array>

#include <nlohmann/json.hpp>

#include "app/files/save_target.hpp"
#include "app/base/mapped.hpp"
#include "app/base/read_connection.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/audit.hpp"
#include "storage/connection.hpp"
#include "storage/user_files.hpp"
#include "storage/ledger_check.hpp"
#include "storage/meta.hpp"
#include "storage/migrations.hpp"
#include "storage/table_rows.hpp"

namespace rv::app {
namespace {

// The order here is the order of the counts in the answer; the tests read positions 0, 6 and 15.
// The size is spelled out, so taking a name away without lowering it would leave an empty table
// name to be counted.
constexpr std::array<std::string_view, 16> kCountedTables{
    "users",  "audit_log", "change_log", "medicines", "batches",   "stock_moves",     "customers", "sales",
    "sale_returns", "khata", "suppliers", "purchases", "supplier_ledger", "purchase_returns", "rx_orders", "day_closes"};

std::string machine_arch() {
  utsname names{};
  return ::uname(&names) == 0 ? std::string(names.machine) : std::string("unknown");
}

storage::StorageResult<void> collect_locked(storage::Db& db, SupportCheck& facts) {
  // A failed check is stored and the run goes on, while an error from a later step returns at once
  // and the facts filled in so far are dropped.
  if (auto checked = storage::check_integrity(db); checked) {
    facts.integrity_ok = true;
  } else {
    facts.integrity_error = storage::describe_storage_error(checked.error());
  }
  for (std::string_view table : kCountedTables) {
    RV_ASSIGN(std::int64_t rows, storage::count_table_rows(db, table));
    facts.counts.emplace_back(std::string(table), rows);
  }
  RV_ASSIGN(facts.schema_version, storage::ensure_migrations_table(db));
  RV_ASSIGN(auto broken_at, storage::verify_audit_chain(db));
  // verify_audit_chain answers where the chain breaks, so an empty answer means it holds.
  facts.audit_chain_ok = !broken_at.has_value();
  RV_ASSIGN(auto problems, storage::check_consistency(db));
  for (const auto& problem : problems) facts.ledger_problems.emplace_back(problem.label, problem.count);
  RV_ASSIGN(facts.last_backup_at, storage::meta_get(db, "last_backup_at"));
  return {};
}

}  // namespace

AppResult<SupportCheck> collect_support_facts(AppState& app) {
  SupportCheck facts;
  facts.app_version = app.app_version;
  facts.os = "linux";
  facts.arch = machine_arch();
  RV_ASSIGN(auto db, read_db(app));
  RV_TRY(read_or_map(collect_locked(*db, facts)));
  facts.generated_at = domain::now_ms();
  return facts;
}

AppResult<SupportCheck> support_check(AppState& app, const Actor&) { return collect_support_facts(app); }

std::string support_bundle_text(const SupportCheck& facts) {
  std::string compact;
  wire::write_record(compact, facts, wire::WireRecord<SupportCheck>::layout());
  // The compact text is parsed again just to indent it. ordered_json keeps the layout's member
  // order, where plain json would sort the names and put arch before os.
  return nlohmann::ordered_json::parse(compact).dump(2);
}

AppResult<SupportCheck> support_bundle(AppState& app, const Actor& actor, const SupportBundleArgs& args) {
  RV_TRY(refuse_private_target(app, args.dest));
  // Taken before the entry is written, so the audit_log count leaves that entry out: with 10 rows
  // beforehand the bundle says 10, and the table then holds 11.
  RV_ASSIGN(SupportCheck facts, collect_support_facts(app));
  {
    // The inner block gives the lock back before the file is written, so a slow disk does not hold
    // up other database work.
    RV_ASSIGN(auto db, lock_db(app));
    RV_TRY(read_or_map(storage::write_audited(*db, storage::AuditNote(actor.user_id, "support.bundle"))));
  }
  const std::string text = support_bundle_text(facts);
  if (auto e = storage::write_file_atomically(
          args.dest, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, 0644)) {
    return std::unexpected(AppError::validation(fmt::format("Could not save: {}", e.message())));
  }
  return facts;
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<SupportCheck>& WireRecord<SupportCheck>::layout() {
  using R = SupportCheck;
  // Built once, on the first call. The two optional members still appear when unset, written as
  // null.
  static const RecordSpec<R> s{"SupportCheck",
                               {field<Text>("app_version", Presence::Required, &R::app_version),
                                field<Text>("os", Presence::Required, &R::os),
                                field<Text>("arch", Presence::Required, &R::arch),
                                field<I64>("schema_version", Presence::Required, &R::schema_version),
                                field<Flag>("integrity_ok", Presence::Required, &R::integrity_ok),
                                field<Opt<Text>>("integrity_error", Presence::Optional, &R::integrity_error),
                                field<Flag>("audit_chain_ok", Presence::Required, &R::audit_chain_ok),
                                field<NamedCounts>("ledger_problems", Presence::Required, &R::ledger_problems),
                                field<NamedCounts>("counts", Presence::Required, &R::counts),
                                field<Opt<Text>>("last_backup_at", Presence::Optional, &R::last_backup_at),
                                field<I64>("generated_at", Presence::Required, &R::generated_at)}};
  return s;
}

template <>
const RecordSpec<SupportBundleArgs>& WireRecord<SupportBundleArgs>::layout() {
  static const RecordSpec<SupportBundleArgs> s{
      "SupportBundleArgs", {field<Text>("dest", Presence::Required, &SupportBundleArgs::dest)}};
  return s;
}

}  // namespace rv::app::wire
