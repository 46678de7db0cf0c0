/*
 * Wraps an SQLite connection, its prepared statements and a transaction in owning objects that
 * report failures as values. Db::prepare lends statements out of a small cache, and a Stmt gives
 * its statement back on release, which resets it for the next user; without a cache owner the Stmt
 * finalises it instead. Bind errors are held in the Stmt until step, so binds can be chained and
 * checked once. A cached Stmt points back at its Db, so it has to be released before the Db is
 * closed or moved.
 */
#include "storage/sqlite.hpp"

#include <algorithm>
#include <utility>

#include <fmt/core.h>

namespace rv::storage {
namespace {
constexpr std::size_t kStatementCacheSize = 16;
}

// ---- Stmt ----

Stmt::Stmt(Stmt&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)),
      cache_owner_(std::exchange(other.cache_owner_, nullptr)),
      bind_error_(other.bind_error_) {}

Stmt& Stmt::operator=(Stmt&& other) noexcept {
  if (this != &other) {
    release();
    stmt_ = std::exchange(other.stmt_, nullptr);
    cache_owner_ = std::exchange(other.cache_owner_, nullptr);
    bind_error_ = other.bind_error_;
  }
  return *this;
}

Stmt::~Stmt() { release(); }

void Stmt::release() {
  if (!stmt_) return;
  if (cache_owner_) {
    cache_owner_->give_back(stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
  cache_owner_ = nullptr;
}

Stmt& Stmt::bind(int index, std::int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Stmt& Stmt::bind(int index, std::string_view value) {
  int rc = sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
  if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Stmt& Stmt::bind(int index, Blob value) {
  // An empty span has no data pointer; sqlite would store NULL for it.
  static const std::uint8_t kEmpty = 0;
  const void* data = value.empty() ? &kEmpty : value.data();
  int rc = sqlite3_bind_blob64(stmt_, index, data, value.size(), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Stmt& Stmt::bind_null(int index) {
  int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

StorageResult<bool> Stmt::step() {
  // A statement with a failed bind is not run; the error comes back on further steps until reset
  // clears it.
  if (bind_error_ != SQLITE_OK) {
    return std::unexpected(SqliteError{bind_error_, sqlite3_errstr(bind_error_), std::nullopt});
  }
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite3* db = sqlite3_db_handle(stmt_);
  // Code and message are read before the reset, and the message is copied, since a later call on
  // the connection may replace it.
  SqliteError error{sqlite3_extended_errcode(db), sqlite3_errmsg(db), std::nullopt};
  sqlite3_reset(stmt_);
  return std::unexpected(std::move(error));
}

StorageResult<int> Stmt::run() {
  for (;;) {
    auto row = step();
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) break;
  }
  // SQLite keeps the count of the last INSERT, UPDATE or DELETE, so after another kind of
  // statement this is an older number.
  return sqlite3_changes(sqlite3_db_handle(stmt_));
}

void Stmt::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  bind_error_ = SQLITE_OK;
}

int Stmt::column_count() const { return sqlite3_column_count(stmt_); }

bool Stmt::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

std::int64_t Stmt::int64(int col) const { return sqlite3_column_int64(stmt_, col); }

std::string_view Stmt::text_view(int col) const {
  // The view points into SQLite's memory and ends with the next step, reset or release. The text
  // call comes before the byte count because it may convert the value and change its length.
  const auto* p = sqlite3_column_text(stmt_, col);
  if (!p) return {};
  return {reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))};
}

std::string Stmt::text(int col) const { return std::string(text_view(col)); }

std::optional<std::string> Stmt::opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return text(col);
}

std::optional<std::int64_t> Stmt::opt_int64(int col) const {
  if (is_null(col)) return std::nullopt;
  return int64(col);
}

std::vector<std::uint8_t> Stmt::blob(int col) const {
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, col));
  auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col));
  if (!p) return {};
  return std::vector<std::uint8_t>(p, p + n);
}

std::optional<std::vector<std::uint8_t>> Stmt::opt_blob(int col) const {
  if (is_null(col)) return std::nullopt;
  return blob(col);
}

// ---- Db ----

StorageResult<Db> Db::open(const std::string& path) {
  sqlite3* raw = nullptr;
  // SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking of the connection, so one thread at a time
  // may use it and its statements.
  int rc = sqlite3_open_v2(
      path.c_str(), &raw,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
  if (rc != SQLITE_OK) {
    SqliteError error{rc, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc), std::nullopt};
    // A failed open can still hand out a handle, which must be closed once its message is copied;
    // closing null does nothing.
    sqlite3_close_v2(raw);
    return std::unexpected(std::move(error));
  }
  sqlite3_extended_result_codes(raw, 1);
  return Db(raw);
}

Db::Db(Db&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      cache_(std::move(other.cache_)),
      clock_(other.clock_) {
  other.cache_.clear();
}

Db& Db::operator=(Db&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::move(other.cache_);
    other.cache_.clear();
    clock_ = other.clock_;
  }
  return *this;
}

Db::~Db() { close(); }

void Db::close() {
  for (auto& entry : cache_) sqlite3_finalize(entry.stmt);
  cache_.clear();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

SqliteError Db::last_error() const {
  return SqliteError{sqlite3_extended_errcode(db_), sqlite3_errmsg(db_), std::nullopt};
}

SqliteError Db::no_row_error() {
  return SqliteError{SQLITE_DONE, "query returned no rows", std::nullopt};
}

StorageResult<void> Db::exec(std::string_view sql) {
  std::string text(sql);
  char* message = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    SqliteError error{sqlite3_extended_errcode(db_), message ? message : sqlite3_errstr(rc),
                      std::nullopt};
    sqlite3_free(message);
    return std::unexpected(std::move(error));
  }
  return {};
}

StorageResult<Stmt> Db::prepare_uncached(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(last_error());
  return Stmt(stmt, nullptr);
}

// Looks for an idle entry with the same text before compiling. A text whose entry is in use is
// compiled again as a separate statement, so nested uses of one query do not disturb each other.
StorageResult<Stmt> Db::prepare(std::string_view sql) {
  ++clock_;
  for (auto& entry : cache_) {
    if (!entry.in_use && entry.sql == sql) {
      entry.in_use = true;
      entry.last_used = clock_;
      return Stmt(entry.stmt, this);
    }
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(last_error());
  if (cache_.size() >= kStatementCacheSize) {
    // Idle entries sort before busy ones, and older before newer: with A busy at 3, B idle at 9
    // and C idle at 5, the victim is C. A busy victim therefore means that no entry is idle.
    auto victim = std::min_element(cache_.begin(), cache_.end(), [](const auto& a, const auto& b) {
      if (a.in_use != b.in_use) return !a.in_use;
      return a.last_used < b.last_used;
    });
    if (victim->in_use) return Stmt(stmt, nullptr);  // every slot busy: a one-off
    sqlite3_finalize(victim->stmt);
    cache_.erase(victim);
  }
  cache_.push_back(CachedStmt{std::string(sql), stmt, true, clock_});
  return Stmt(stmt, this);
}

void Db::give_back(sqlite3_stmt* stmt) {
  // Resetting now ends a read that the statement may still hold open, and clearing the bindings
  // keeps old values from the next user.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  for (auto& entry : cache_) {
    if (entry.stmt == stmt) {
      entry.in_use = false;
      return;
    }
  }
  sqlite3_finalize(stmt);
}

int Db::changes() const { return sqlite3_changes(db_); }

// ---- Transaction ----

StorageResult<Transaction> Transaction::begin(Db& db) {
  // DEFERRED takes no lock yet; the first read or write does, so a busy error can come from a
  // later statement.
  auto begun = db.exec("BEGIN DEFERRED");
  if (!begun) return std::unexpected(std::move(begun.error()));
  return Transaction(&db);
}

Transaction::Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Transaction::~Transaction() { rollback(); }

StorageResult<void> Transaction::commit() {
  // A null db_ marks a finished transaction, so a second commit succeeds without doing anything.
  if (!db_) return {};
  auto done = db_->exec("COMMIT");
  if (!done) {
    // SQLite can leave the transaction open when COMMIT fails, for instance when the database is
    // busy.
    rollback();
    return done;
  }
  db_ = nullptr;
  return {};
}

void Transaction::rollback() {
  if (!db_) return;
  // Some errors make SQLite roll back by itself; autocommit is then on again and a ROLLBACK would
  // fail.
  if (!sqlite3_get_autocommit(db_->raw())) (void)db_->exec("ROLLBACK");
  db_ = nullptr;
}

// The text is made before the cause is moved into the error, which then carries both.
SqliteError column_conversion_error(int col, domain::DomainError cause) {
  std::string message = fmt::format("Conversion error from type Text at index: {}, {}", col,
                                    domain::describe_domain_error(cause));
  return SqliteError{SQLITE_MISMATCH, std::move(message), std::move(cause)};
}

}  // namespace rv::storage
