/*
 * Writes audit entries as a hash chain and checks that chain. `append_audit` takes the hash of the
 * newest entry, or the genesis value in an empty log, and stores it with the new entry's own hash.
 * `verify_audit_chain` replays the same computation from the stored columns, so both must go
 * through `audit_entry_hash` with the same texts in the same order. `last_login_at` only reads the
 * log.
 */
#include "storage/audit.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/digest.hpp"
#include "storage/encoding.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"

namespace rv::storage {

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace audit_chain_rows {
using namespace row;

// One stored entry as its hash covers it: absent user and entity as ''.
struct ChainEntry {
  // Gives the order of the walk and names the first bad entry; the hash does not cover it.
  std::int64_t seq = 0;
  std::string id;
  std::int64_t at = 0;
  std::string user_id;
  std::string action;
  std::string entity;
  std::string entity_id;
  std::string detail;
  std::string prev_hash;
  std::string hash;
};

// Over audit_log.
constexpr auto kChainEntry = row_layout(
    col<I64>("seq", &ChainEntry::seq),
    col<Text>("id", &ChainEntry::id),
    col<I64>("at", &ChainEntry::at),
    col<Text>("coalesce(user_id,'')", &ChainEntry::user_id),
    col<Text>("action", &ChainEntry::action),
    col<Text>("coalesce(entity,'')", &ChainEntry::entity),
    col<Text>("coalesce(entity_id,'')", &ChainEntry::entity_id),
    col<Text>("detail", &ChainEntry::detail),
    col<Text>("prev_hash", &ChainEntry::prev_hash),
    col<Text>("hash", &ChainEntry::hash));

}  // namespace audit_chain_rows

// Changing the order, the separators or the decimal form of `at` would make every stored entry
// fail verification.
std::string audit_entry_hash(std::string_view prev_hash, std::string_view id, std::int64_t at,
                             std::string_view user_id, std::string_view action,
                             std::string_view entity, std::string_view entity_id,
                             std::string_view detail) {
  const std::string at_text = std::to_string(at);
  // Each field is closed by its own zero byte, so text cannot move across a boundary.
  const std::span<const std::uint8_t> zero = as_bytes(std::string_view("\0", 1));
  // Without the zero bytes, entity "ab" with id "c" and entity "a" with id "bc" would hash alike.
  return hex_encode(sha256({as_bytes(prev_hash), zero, as_bytes(id), zero, as_bytes(at_text),
                            zero, as_bytes(user_id), zero, as_bytes(action), zero,
                            as_bytes(entity), zero, as_bytes(entity_id), zero, as_bytes(detail),
                            zero}));
}

StorageResult<void> append_audit(Db& db, const std::optional<RowId>& user_id,
                                 std::string_view action, const std::optional<AuditEntity>& entity,
                                 const nlohmann::json& detail) {
  // The read and the insert below must sit in one transaction under the lock; otherwise two
  // writers could both link to the same entry.
  RV_ASSIGN(const std::optional<std::string> last,
            db.query_text("SELECT hash FROM audit_log ORDER BY seq DESC LIMIT 1"));
  const std::string prev_hash = last.value_or(std::string(kAuditGenesisHash));
  const std::string id = new_row_id().text();
  const std::int64_t at = domain::now_ms();
  // An absent user or entity is stored as NULL but hashed as an empty text, which is what the
  // coalesce calls in kChainEntry give back when verifying.
  const std::optional<std::string> user = user_id ? std::optional(user_id->text()) : std::nullopt;
  const std::optional<std::string> entity_table =
      entity ? std::optional(entity->table) : std::nullopt;
  const std::optional<std::string> entity_id =
      entity ? std::optional(entity->id.text()) : std::nullopt;
  std::string detail_text;
  try {
    // nlohmann::json keeps object keys sorted by byte; dump() is compact.
    detail_text = detail.dump();
  } catch (const nlohmann::json::exception& e) {
    // dump() throws on text that is not valid UTF-8. That becomes a storage error, before anything
    // has been inserted.
    return std::unexpected(StorageError(JsonError{e.what()}));
  }
  // Hashes the very texts that are inserted below, so the stored row reproduces the hash.
  const std::string hash =
      audit_entry_hash(prev_hash, id, at, user.value_or(""), action, entity_table.value_or(""),
                       entity_id.value_or(""), detail_text);
  RV_TRY(db.execute(
      "INSERT INTO audit_log(id, at, user_id, action, entity, entity_id, detail, prev_hash, hash) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
      id, at, user, action, entity_table, entity_id, detail_text, prev_hash, hash));
  return {};
}

// An error means the log could not be read; a value holding nullopt means that it was read to the
// end and matched.
StorageResult<std::optional<std::int64_t>> verify_audit_chain(Db& db) {
  using audit_chain_rows::kChainEntry;
  RV_ASSIGN(auto stmt, db.prepare_uncached(fmt::format("SELECT {} FROM audit_log ORDER BY seq",
                                                       row::select_list(kChainEntry))));
  std::string running(kAuditGenesisHash);
  for (;;) {
    RV_ASSIGN(auto entry, next_row(stmt, row::row_reader(kChainEntry)));
    if (!entry) break;
    // Built from the entry's own `prev_hash`, so the content check and the link check are
    // independent. If the detail of entry 3 is edited, its hash no longer matches and 3 is
    // returned; if entry 3 is deleted, entry 4 links to a hash that is not `running` and 4 is
    // returned.
    const std::string expected = audit_entry_hash(entry->prev_hash, entry->id, entry->at, entry->user_id,
                                                  entry->action, entry->entity, entry->entity_id,
                                                  entry->detail);
    if (entry->prev_hash != running || entry->hash != expected) {
      return std::optional<std::int64_t>{entry->seq};
    }
    // Moved only after both comparisons, since `entry->hash` is empty or unspecified afterwards.
    running = std::move(entry->hash);
  }
  return std::optional<std::int64_t>{};
}

StorageResult<std::optional<std::int64_t>> last_login_at(Db& db, const RowId& user_id) {
  const std::string id = user_id.text();
  RV_ASSIGN(auto row, db.query_row("SELECT max(at) FROM audit_log WHERE entity = 'users' "
                                   "AND entity_id = ?1 AND user_id = ?1 AND action = 'auth.login'",
                                   id));
  if (!row) return std::optional<std::int64_t>{};
  // max() over no entries still gives one row holding NULL, so a user who has never signed in
  // comes out here as nullopt.
  return row->opt_int64(0);
}

}  // namespace rv::storage
