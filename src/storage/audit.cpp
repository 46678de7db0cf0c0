#include "storage/audit.hpp"

#include <nlohmann/json.hpp>

#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/digest.hpp"
#include "storage/encoding.hpp"

namespace rv::storage {

std::string audit_entry_hash(std::string_view prev_hash, std::string_view id, std::int64_t at,
                             std::string_view user_id, std::string_view action,
                             std::string_view entity, std::string_view entity_id,
                             std::string_view detail) {
  const std::string at_text = std::to_string(at);
  // Each field is closed by its own zero byte, so text cannot move across a boundary.
  const std::span<const std::uint8_t> zero = as_bytes(std::string_view("\0", 1));
  return hex_encode(sha256({as_bytes(prev_hash), zero, as_bytes(id), zero, as_bytes(at_text),
                            zero, as_bytes(user_id), zero, as_bytes(action), zero,
                            as_bytes(entity), zero, as_bytes(entity_id), zero, as_bytes(detail),
                            zero}));
}

StorageResult<void> append_audit(Db& db, const std::optional<RowId>& user_id,
                                 std::string_view action, const std::optional<AuditEntity>& entity,
                                 const nlohmann::json& detail) {
  std::string prev_hash(kAuditGenesisHash);
  {
    RV_ASSIGN(auto last, db.query_row("SELECT hash FROM audit_log ORDER BY seq DESC LIMIT 1"));
    if (last) prev_hash = last->text(0);
  }
  const std::string id = new_row_id().text();
  const std::int64_t at = domain::now_ms();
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
    return std::unexpected(StorageError(JsonError{e.what()}));
  }
  const std::string hash =
      audit_entry_hash(prev_hash, id, at, user.value_or(""), action, entity_table.value_or(""),
                       entity_id.value_or(""), detail_text);
  RV_TRY(db.execute(
      "INSERT INTO audit_log(id, at, user_id, action, entity, entity_id, detail, prev_hash, hash) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
      id, at, user, action, entity_table, entity_id, detail_text, prev_hash, hash));
  return {};
}

StorageResult<std::optional<std::int64_t>> verify_audit_chain(Db& db) {
  RV_ASSIGN(auto stmt, db.prepare_uncached(
                           "SELECT seq, id, at, coalesce(user_id,''), action, coalesce(entity,''), "
                           "coalesce(entity_id,''), detail, prev_hash, hash "
                           "FROM audit_log ORDER BY seq"));
  std::string running(kAuditGenesisHash);
  for (;;) {
    RV_ASSIGN(bool has_row, stmt.step());
    if (!has_row) break;
    std::string prev_hash = stmt.text(8);
    std::string hash = stmt.text(9);
    std::string expected = audit_entry_hash(prev_hash, stmt.text(1), stmt.int64(2), stmt.text(3),
                                            stmt.text(4), stmt.text(5), stmt.text(6),
                                            stmt.text(7));
    if (prev_hash != running || hash != expected) {
      return std::optional<std::int64_t>{stmt.int64(0)};
    }
    running = std::move(hash);
  }
  return std::optional<std::int64_t>{};
}

StorageResult<std::optional<std::int64_t>> last_login_at(Db& db, const RowId& user_id) {
  const std::string id = user_id.text();
  RV_ASSIGN(auto row, db.query_row("SELECT max(at) FROM audit_log WHERE entity = 'users' "
                                   "AND entity_id = ?1 AND user_id = ?1 AND action = 'auth.login'",
                                   id));
  if (!row) return std::optional<std::int64_t>{};
  return row->opt_int64(0);
}

}  // namespace rv::storage
