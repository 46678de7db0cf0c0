#pragma once
// The one thin RAII layer over the sqlite3 C API: a connection, prepared statements with
// numbered parameters ("?1"), and a transaction guard. Values are always bound, never
// formatted into SQL; table and column names come only from constants of the code.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "storage/storage_error.hpp"

namespace rv::storage {

using Blob = std::span<const std::uint8_t>;

class Db;

// A prepared statement. Statements taken from the connection's cache go back to it,
// reset and unbound, when this is destroyed.
class Stmt {
 public:
  Stmt() = default;
  Stmt(Stmt&& other) noexcept;
  Stmt& operator=(Stmt&& other) noexcept;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt();

  // Binding, 1-based like "?1". Errors are kept and reported by the next step().
  Stmt& bind(int index, std::int64_t value);
  Stmt& bind(int index, std::string_view value);
  Stmt& bind(int index, Blob value);
  Stmt& bind_null(int index);
  template <class T>
  Stmt& bind(int index, const T& value);

  // Binds the arguments to ?1, ?2, ... in order.
  template <class... A>
  Stmt& bind_all(const A&... args) {
    int index = 0;
    (bind(++index, args), ...);
    return *this;
  }

  // true: a row is ready; false: done.
  StorageResult<bool> step();
  // Steps to the end; the number of rows changed by the statement.
  StorageResult<int> run();
  void reset();

  int column_count() const;
  bool is_null(int col) const;
  std::int64_t int64(int col) const;
  std::string text(int col) const;
  // The text in the statement's own buffer: valid until it steps again or resets.
  std::string_view text_view(int col) const;
  std::optional<std::string> opt_text(int col) const;
  std::optional<std::int64_t> opt_int64(int col) const;
  std::vector<std::uint8_t> blob(int col) const;
  std::optional<std::vector<std::uint8_t>> opt_blob(int col) const;

  sqlite3_stmt* raw() const { return stmt_; }

 private:
  friend class Db;
  Stmt(sqlite3_stmt* stmt, Db* cache_owner) : stmt_(stmt), cache_owner_(cache_owner) {}
  void release();

  sqlite3_stmt* stmt_ = nullptr;
  Db* cache_owner_ = nullptr;  // null: finalize on destruction
  int bind_error_ = SQLITE_OK;
};

// One connection. Not thread-safe: the owner serialises access (the database mutex).
class Db {
 public:
  // Opens (creating when missing) read-write, without the library's own serialisation. Names
  // beginning "file:" are URIs, here and in ATTACH (the backup image attaches an in-memory
  // database by one); the program opens and attaches only absolute paths, which never are.
  static StorageResult<Db> open(const std::string& path);

  Db() = default;
  Db(Db&& other) noexcept;
  Db& operator=(Db&& other) noexcept;
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  ~Db();

  // Runs a batch of statements with no parameters (schema, pragmas, BEGIN/COMMIT).
  StorageResult<void> exec(std::string_view sql);
  // Prepares through the 16-entry statement cache.
  StorageResult<Stmt> prepare(std::string_view sql);
  // Prepares outside the cache (one-off statements).
  StorageResult<Stmt> prepare_uncached(std::string_view sql);

  // Prepare, bind, run to the end; the number of rows changed.
  template <class... A>
  StorageResult<int> execute(std::string_view sql, const A&... args) {
    auto stmt = prepare(sql);
    if (!stmt) return std::unexpected(std::move(stmt.error()));
    stmt->bind_all(args...);
    return stmt->run();
  }
  // Prepare, bind and step once: a statement positioned on its first row, or nullopt.
  template <class... A>
  StorageResult<std::optional<Stmt>> query_row(std::string_view sql, const A&... args) {
    auto stmt = prepare(sql);
    if (!stmt) return std::unexpected(std::move(stmt.error()));
    stmt->bind_all(args...);
    auto row = stmt->step();
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) return std::optional<Stmt>{};
    return std::optional<Stmt>{std::move(*stmt)};
  }
  // The first column of the first row as an integer; no row is an error.
  template <class... A>
  StorageResult<std::int64_t> query_int(std::string_view sql, const A&... args) {
    auto row = query_row(sql, args...);
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) return std::unexpected(no_row_error());
    return (*row)->int64(0);
  }
  // The first column of the first row as text; none without a row.
  template <class... A>
  StorageResult<std::optional<std::string>> query_text(std::string_view sql, const A&... args) {
    auto row = query_row(sql, args...);
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) return std::optional<std::string>{};
    return std::optional<std::string>{(*row)->text(0)};
  }

  int changes() const;
  sqlite3* raw() const { return db_; }
  bool is_open() const { return db_ != nullptr; }
  void close();

  // The library's error for the connection's last failure.
  SqliteError last_error() const;
  static SqliteError no_row_error();

 private:
  friend class Stmt;
  struct CachedStmt {
    std::string sql;
    sqlite3_stmt* stmt = nullptr;
    bool in_use = false;
    std::uint64_t last_used = 0;
  };
  explicit Db(sqlite3* db) : db_(db) {}
  void give_back(sqlite3_stmt* stmt);

  sqlite3* db_ = nullptr;
  std::vector<CachedStmt> cache_;
  std::uint64_t clock_ = 0;
};

// "BEGIN DEFERRED" now; "ROLLBACK" on destruction unless commit() succeeded.
class Transaction {
 public:
  static StorageResult<Transaction> begin(Db& db);
  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();
  StorageResult<void> commit();
  void rollback();

 private:
  explicit Transaction(Db* db) : db_(db) {}
  Db* db_ = nullptr;
};

// A stored value that a row reader cannot convert (an unknown enumeration word):
// travels as Sqlite with the refused value as its cause.
SqliteError column_conversion_error(int col, domain::DomainError cause);

template <class T>
Stmt& Stmt::bind(int index, const T& value) {
  using V = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<V, bool>) {
    return bind(index, static_cast<std::int64_t>(value ? 1 : 0));
  } else if constexpr (std::is_integral_v<V>) {
    return bind(index, static_cast<std::int64_t>(value));
  } else if constexpr (std::is_same_v<V, std::nullopt_t> || std::is_same_v<V, std::nullptr_t>) {
    return bind_null(index);
  } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
    return bind(index, std::string_view(value));
  } else if constexpr (std::is_same_v<V, std::vector<std::uint8_t>>) {
    return bind(index, Blob(value));
  } else {
    // std::optional<...>
    if (!value) return bind_null(index);
    return bind(index, *value);
  }
}

}  // namespace rv::storage
