/*
 * Searches the audit log page by page and hides secret values in the details. `check_audit_query`
 * turns a bad request into a message, while `query_audit` builds the SQL, with one numbered
 * placeholder for each bound value, and reads newest first. Redaction happens twice with the same
 * `redact_secrets`: inside SQLite, so a text search sees only the shown form, and again on each
 * row returned. `is_secret_key` decides what is hidden, by key name alone.
 */
#include "storage/audit_search.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <variant>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/row_layout.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace audit_search_rows {
using namespace row;

// Over the audit view x; the detail is read as stored and redacted after.
constexpr auto kAuditRow = row_layout(
    col<I64>("x.seq", &AuditRow::seq),
    col<I64>("x.at", &AuditRow::at),
    col<OptText>("x.user_name", &AuditRow::user_name),
    col<Text>("x.action", &AuditRow::action),
    col<OptText>("x.entity", &AuditRow::entity),
    col<OptText>("x.entity_id", &AuditRow::entity_id),
    col<Text>("x.detail", &AuditRow::detail),
    col<OptText>("x.entity_label", &AuditRow::entity_label),
    col<OptText>("x.bill_id", &AuditRow::bill_id));

// Over users.
constexpr auto kAuditPerson = row_layout(
    col<Text>("id", &AuditPerson::user_id),
    col<Text>("display_name", &AuditPerson::name),
    col<Bool>("deleted_at IS NOT NULL OR active = 0", &AuditPerson::former));

}  // namespace audit_search_rows

namespace {

// The text of the page size message in `check_audit_query` repeats this number, so the two change
// together.
constexpr std::uint32_t kMaxPage = 500;
// Counted in code points, not bytes, so a search in a non-Latin script gets the same length.
constexpr std::size_t kMaxQueryChars = 100;
constexpr std::size_t kMaxActionFilters = 300;
constexpr std::size_t kMaxFilterBytes = 64;
// The 128th nested array or object is refused, as the detail writer's reader does.
constexpr int kMaxDetailDepth = 127;

constexpr std::string_view kRedactFunction = "rv_redact_secrets";

using SqlBinding = std::variant<std::int64_t, std::string>;

// One row per entry, with the acting user's names and a label for the row it is about.
// Users and labelled rows are joined soft-deleted or not, so removed staff keep their names.
constexpr std::string_view kAuditViewSql =
    "SELECT a.seq AS seq, a.at AS at, a.action AS action, a.entity AS entity, "
    "a.entity_id AS entity_id, a.detail AS detail, a.user_id AS user_id, "
    "u.display_name AS user_name, u.username AS username, "
    "CASE a.entity "
    "WHEN 'users' THEN (SELECT display_name FROM users WHERE id = a.entity_id) "
    "WHEN 'medicines' THEN (SELECT name FROM medicines WHERE id = a.entity_id) "
    "WHEN 'imports' THEN (SELECT file_name FROM imports WHERE id = a.entity_id) "
    "WHEN 'sales' THEN (SELECT bill_no FROM sales WHERE id = a.entity_id) "
    "WHEN 'customers' THEN (SELECT name FROM customers WHERE id = a.entity_id) "
    "WHEN 'prescribers' THEN (SELECT name FROM prescribers WHERE id = a.entity_id) "
    "WHEN 'suppliers' THEN (SELECT name FROM suppliers WHERE id = a.entity_id) "
    "WHEN 'purchases' THEN (SELECT supplier_name FROM purchases WHERE id = a.entity_id) "
    "WHEN 'stock_counts' THEN (SELECT title FROM stock_counts WHERE id = a.entity_id) "
    "WHEN 'purchase_returns' THEN "
    "(SELECT supplier_name FROM purchase_returns WHERE id = a.entity_id) "
    "WHEN 'day_closes' THEN "
    "(SELECT 'Day close ' || close_date FROM day_closes WHERE id = a.entity_id) "
    "WHEN 'rx_orders' THEN (SELECT order_no FROM rx_orders WHERE id = a.entity_id) "
    "END AS entity_label, "
    "CASE WHEN a.entity = 'sales' THEN a.entity_id END AS bill_id "
    "FROM audit_log a LEFT JOIN users u ON u.id = a.user_id";

// Compared with whole words of a key, in lower case, so short entries such as "pin" do not hide a
// key like "shipping".
constexpr std::array<std::string_view, 9> kSecretWords = {
    "pin", "otp", "key", "hash", "salt", "token", "passwd", "secret", "password"};

// Thrown from the parser callback to abandon the parse; `redact_secrets` catches it with the other
// parse errors.
struct TooDeep : std::runtime_error {
  TooDeep() : std::runtime_error("recursion limit exceeded") {}
};

// Replaces the whole value under a secret key, even an object or array, and does not descend into
// it. Other values are walked down to any depth, which is why the parse limits nesting first.
// Scalars outside a secret key stay as they are.
void redact_in_place(nlohmann::json& value) {
  if (value.is_array()) {
    for (auto& element : value) redact_in_place(element);
  } else if (value.is_object()) {
    for (auto& [key, member] : value.items()) {
      if (is_secret_key(key)) {
        member = "[hidden]";
      } else {
        redact_in_place(member);
      }
    }
  }
}

// The limit is in bytes, and an empty filter is refused rather than taken as no filter.
bool filter_ok(const std::string& text) {
  return !text.empty() && text.size() <= kMaxFilterBytes;
}

// Escapes the LIKE wildcards and the escape sign itself, so they match literally: "50%" becomes
// "%50\%%". The queries must name the backslash in their ESCAPE clause for this to work.
std::string like_pattern(std::string_view text) {
  std::string out = "%";
  for (char c : text) {
    if (c == '\\' || c == '%' || c == '_') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('%');
  return out;
}

void redact_sql_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // The text is fetched before its byte count, because fetching may convert the value and change
  // its length.
  const auto* text = sqlite3_value_text(argv[0]);
  if (!text) {
    sqlite3_result_null(ctx);
    return;
  }
  try {
    std::string redacted = redact_secrets(std::string_view(
        reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))));
    // SQLITE_TRANSIENT makes SQLite take its own copy, as `redacted` is gone when this function
    // returns.
    sqlite3_result_text64(ctx, redacted.data(), redacted.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } catch (const std::exception&) {
    // An exception must not pass through SQLite's C frames, so it ends here as an SQL error.
    sqlite3_result_error_nomem(ctx);
  }
}

// The search matches details in the form they are shown, so a hidden value can never be
// found by guessing it. The function lives on the connection; register it once.
StorageResult<void> ensure_redact_function(Db& db) {
  // Preparing a call to the function is the test: it succeeds only when the connection already
  // knows the name. The doubled braces come out of fmt as '{}'.
  if (db.prepare_uncached(fmt::format("SELECT {}('{{}}')", kRedactFunction))) return {};
  int rc = sqlite3_create_function_v2(db.raw(), std::string(kRedactFunction).c_str(), 1,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                      nullptr, redact_sql_function, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(StorageError(db.last_error()));
  return {};
}

}  // namespace

// Splits the key at '-', '.' and '_' and looks up each word, so "reset_token_id" is secret through
// "token". Case is folded for ASCII letters only.
bool is_secret_key(std::string_view key) {
  std::string lower(key);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::size_t start = 0;
  // Runs one step past the end, so the last word is closed like the others.
  for (std::size_t i = 0; i <= lower.size(); ++i) {
    if (i == lower.size() || lower[i] == '-' || lower[i] == '.' || lower[i] == '_') {
      std::string_view word(lower.data() + start, i - start);
      if (std::find(kSecretWords.begin(), kSecretWords.end(), word) != kSecretWords.end()) {
        return true;
      }
      start = i + 1;
    }
  }
  // These two count anywhere in the key, so "userPassword" is caught although it has no
  // separators.
  return lower.find("password") != std::string::npos ||
         lower.find("passphrase") != std::string::npos;
}

// Detail that cannot be parsed or is nested too deeply comes back as "{}", so unread text is never
// shown raw. The result is a fresh compact dump, and bytes that are not UTF-8 become replacement
// characters instead of an error.
std::string redact_secrets(std::string_view detail) {
  try {
    nlohmann::json::parser_callback_t limit_depth = [](int depth, nlohmann::json::parse_event_t event,
                                                       nlohmann::json&) {
      if ((event == nlohmann::json::parse_event_t::object_start ||
           event == nlohmann::json::parse_event_t::array_start) &&
          depth >= kMaxDetailDepth) {
        throw TooDeep();
      }
      return true;
    };
    nlohmann::json value = nlohmann::json::parse(detail.begin(), detail.end(), limit_depth);
    redact_in_place(value);
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    return "{}";
  }
}

// Returns the message for the first rule broken, or nullopt when the query is acceptable. Equal
// start and end times pass, though the half-open range then matches nothing.
std::optional<std::string> check_audit_query(const AuditQuery& query) {
  if (query.limit < 1 || query.limit > kMaxPage) return "Page size must be 1-500";
  if (query.from_ms && query.to_ms && *query.to_ms < *query.from_ms) {
    return "The start date is after the end date";
  }
  if (domain::count_code_points(query.q) > kMaxQueryChars) return "Search text is too long";
  for (const auto* list : {&query.actions, &query.exclude_actions}) {
    if (list->size() > kMaxActionFilters ||
        !std::all_of(list->begin(), list->end(), filter_ok)) {
      return "Unknown activity filter";
    }
  }
  if (query.user_id && !filter_ok(*query.user_id)) return "Unknown staff member";
  return std::nullopt;
}

StorageResult<AuditPage> query_audit(Db& db, const AuditQuery& query) {
  // "WHERE 1 = 1" lets each filter below add itself with " AND ", whichever of them are present.
  std::string sql = fmt::format("SELECT {} FROM ({}) x WHERE 1 = 1",
                                row::select_list(audit_search_rows::kAuditRow), kAuditViewSql);
  std::vector<SqlBinding> binds;
  int next = 0;
  // Each call must be paired with one push to `binds` in the same order, because entry i is later
  // bound to placeholder i + 1.
  auto placeholder = [&next] { return fmt::format("?{}", ++next); };

  if (query.from_ms) {
    sql += " AND x.at >= " + placeholder();
    binds.emplace_back(*query.from_ms);
  }
  if (query.to_ms) {
    sql += " AND x.at < " + placeholder();
    binds.emplace_back(*query.to_ms);
  }
  // Paging continues below the last seq already seen, so entries added meanwhile do not shift the
  // following pages.
  if (query.before_seq) {
    sql += " AND x.seq < " + placeholder();
    binds.emplace_back(*query.before_seq);
  }
  if (query.user_id) {
    // "system" is no user id here: it selects the entries that were stored without a user.
    if (*query.user_id == "system") {
      sql += " AND x.user_id IS NULL";
    } else {
      sql += " AND x.user_id = " + placeholder();
      binds.emplace_back(*query.user_id);
    }
  }
  for (auto [list, op] : {std::pair{&query.actions, "IN"}, std::pair{&query.exclude_actions, "NOT IN"}}) {
    // An empty list means no restriction, for the included and the excluded actions alike.
    if (list->empty()) continue;
    std::string marks;
    for (const auto& action : *list) {
      if (!marks.empty()) marks += ", ";
      marks += placeholder();
      binds.emplace_back(action);
    }
    sql += fmt::format(" AND x.action {} ({})", op, marks);
  }
  std::string_view text = domain::trim_unicode(query.q);
  if (!text.empty()) {
    // Must come before the statement is prepared, since preparing fails on an unknown function
    // name.
    RV_TRY(ensure_redact_function(db));
    // One number is used five times in the condition but bound once. A NULL name or label simply
    // does not match and leaves the other columns to decide.
    std::string p = placeholder();
    binds.emplace_back(like_pattern(text));
    sql += fmt::format(
        " AND (x.user_name LIKE {0} ESCAPE '\\' OR x.username LIKE {0} ESCAPE '\\'"
        " OR x.action LIKE {0} ESCAPE '\\' OR x.entity_label LIKE {0} ESCAPE '\\'"
        " OR {1}(x.detail) LIKE {0} ESCAPE '\\')",
        p, kRedactFunction);
  }
  // Clamped here as well, so a caller that skipped the check still gets a page of 1 to 500
  // entries.
  const std::uint32_t page = std::clamp<std::uint32_t>(query.limit, 1, kMaxPage);
  sql += " ORDER BY x.seq DESC LIMIT " + placeholder();
  // Asks for one row more than the page to learn whether older entries exist. With a limit of 50,
  // a 51st row sets `has_more` and is then cut off, so no separate count is needed.
  binds.emplace_back(static_cast<std::int64_t>(page) + 1);

  RV_ASSIGN(auto stmt, db.prepare_uncached(sql));
  for (std::size_t i = 0; i < binds.size(); ++i) {
    std::visit([&](const auto& v) { stmt.bind(static_cast<int>(i + 1), v); }, binds[i]);
  }
  AuditPage result;
  RV_ASSIGN(result.rows, collect_rows(stmt, row::row_reader(audit_search_rows::kAuditRow)));
  // The query selects the detail as stored, so this step must run before the rows leave the
  // function, even when a search has already redacted it for matching.
  for (AuditRow& row : result.rows) row.detail = redact_secrets(row.detail);
  if (result.rows.size() > page) {
    result.has_more = true;
    result.rows.resize(page);
  }
  return result;
}

StorageResult<std::vector<AuditPerson>> list_audit_people(Db& db) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM users ORDER BY deleted_at IS NOT NULL OR active = 0, display_name COLLATE NOCASE",
      row::select_list(audit_search_rows::kAuditPerson));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  return collect_rows(stmt, row::row_reader(audit_search_rows::kAuditPerson));
}

}  // namespace rv::storage
