#pragma once
// Reading the audit log on the audit screen: pages newest first, filtered by time, person,
// activity and free text, with a label for the row each entry is about, and the values of
// secret-named detail keys hidden.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

namespace rv::storage {

struct AuditQuery {
  std::string q;                        // free text; empty: no text filter
  std::optional<std::int64_t> from_ms;  // at >= from_ms
  std::optional<std::int64_t> to_ms;    // at < to_ms
  std::optional<std::int64_t> before_seq;
  std::optional<std::string> user_id;   // "system": entries without a user
  std::vector<std::string> actions;
  std::vector<std::string> exclude_actions;
  std::uint32_t limit = 0;              // page size, 1..500
};

struct AuditRow {
  std::int64_t seq = 0;
  std::int64_t at = 0;
  std::optional<std::string> user_name;
  std::string action;
  std::optional<std::string> entity;
  std::optional<std::string> entity_id;
  std::string detail;  // redacted
  std::optional<std::string> entity_label;
  std::optional<std::string> bill_id;
};

struct AuditPage {
  std::vector<AuditRow> rows;
  bool has_more = false;
};

// The checks of a search, in order, before anything is read: the Validation message of the
// first that fails ("Page size must be 1-500", "The start date is after the end date",
// "Search text is too long", "Unknown activity filter", "Unknown staff member"), or nullopt.
// The permission check (audit_read) comes before these and belongs to the caller.
std::optional<std::string> check_audit_query(const AuditQuery& query);

// One page (limit clamped to 1..500), newest first; has_more when another entry matches.
// Details are searched in their redacted form alone: a hidden value is never matched, and the
// text "[hidden]" is.
StorageResult<AuditPage> query_audit(Db& db, const AuditQuery& query);

// The detail as shown: values of secret-named keys replaced by "[hidden]" at any depth,
// compact JSON with sorted keys; text that is not JSON is shown as "{}".
std::string redact_secrets(std::string_view detail);
// Whether a detail key names a secret (pin, otp, key, hash, salt, token, passwd, secret,
// password as a word split at "-", "." and "_"; or containing "password"/"passphrase").
bool is_secret_key(std::string_view key);

// One entry of the staff filter: every account ever made, current ones first.
struct AuditPerson {
  std::string user_id;
  std::string name;
  bool former = false;  // soft-deleted or inactive
};
StorageResult<std::vector<AuditPerson>> list_audit_people(Db& db);

}  // namespace rv::storage
