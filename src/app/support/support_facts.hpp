#pragma once
// What someone helping the shop needs to know of this installation, taken in one pass under
// the database lock so the facts describe one state: versions, integrity, the audit chain,
// the ledger checks, row counts and the last backup. Only reads; the commands' guard
// (settings_manage) runs first. The integrity check reads every page, so on a large
// database the lock is held for as long as that takes.
#include <cstdint>
#include <optional>
#include <string>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/wire/named_counts.hpp"
#include "app/wire/reader.hpp"

namespace rv::app {

struct SupportCheck {
  std::string app_version;
  std::string os;    // "linux"
  std::string arch;  // the machine's, from uname
  std::int64_t schema_version = 0;
  bool integrity_ok = false;
  std::optional<std::string> integrity_error;  // the failed check's text
  bool audit_chain_ok = false;
  wire::NamedCountList ledger_problems;  // only the failing checks, in their order
  wire::NamedCountList counts;           // sixteen tables, soft-deleted rows included
  std::optional<std::string> last_backup_at;  // the meta text as stored
  std::int64_t generated_at = 0;
};

// A failed integrity check is a fact; any other storage error ends the collection (mapped).
AppResult<SupportCheck> collect_support_facts(AppState& app);

struct SupportBundleArgs {
  std::string dest;
};

// The support_check command's body.
AppResult<SupportCheck> support_check(AppState& app, const Actor& actor);

// A `dest` that refuse_private_target refuses is answered first. The facts, an audit entry
// "support.bundle" in its own transaction, then the facts as pretty-printed JSON (two-space
// indent) written through write_file_atomically. A file that can't be written is
// Validation "Could not save: {}"; the entry stays.
AppResult<SupportCheck> support_bundle(AppState& app, const Actor& actor, const SupportBundleArgs& args);

// The bundle file's text.
std::string support_bundle_text(const SupportCheck& facts);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<SupportCheck>& WireRecord<SupportCheck>::layout();
// dest.
template <> const RecordSpec<SupportBundleArgs>& WireRecord<SupportBundleArgs>::layout();
}  // namespace rv::app::wire
