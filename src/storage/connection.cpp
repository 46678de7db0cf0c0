#include "storage/connection.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/core.h>

#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/durable_file.hpp"
#include "storage/encoding.hpp"

namespace rv::storage {
namespace {

constexpr int kBusyTimeoutMs = 5000;
// A copy is written as "." + its name + kPartialSuffix; the engine keeps its journal beside it.
constexpr std::string_view kPartialSuffix = ".partial";
constexpr std::string_view kJournalSuffix = "-journal";
// The page cache of the quick check's own connection: 2 MiB recycled, where growing the
// connection's 64 MiB (or more) only costs fresh memory for pages that are never read again.
constexpr std::string_view kPassingCacheSize = "PRAGMA cache_size = -2048";

// Applied in this order after the key; each one alone, the first failure stops the rest.
constexpr std::string_view kConnectionPragmas[] = {
    "PRAGMA journal_mode = 'WAL'",  "PRAGMA synchronous = 'FULL'",
    "PRAGMA foreign_keys = 'ON'",   "PRAGMA secure_delete = 'ON'",
    "PRAGMA cache_size = -65536",   "PRAGMA temp_store = 'MEMORY'",
};

// The raw-key text "x'<64 lower-case hex digits>'", wiped when it goes out of scope. The
// buffer is reserved once, so no copy of the key is left behind by a reallocation.
class RawKeyText {
 public:
  explicit RawKeyText(DatabaseKeyView key) {
    std::string hex = hex_encode(key);
    text_.reserve(hex.size() + 3);
    text_ += "x'";
    text_ += hex;
    text_ += '\'';
    wipe(hex);
  }
  RawKeyText(const RawKeyText&) = delete;
  RawKeyText& operator=(const RawKeyText&) = delete;
  ~RawKeyText() { wipe(text_); }

  const char* data() const { return text_.data(); }
  int size() const { return static_cast<int>(text_.size()); }

 private:
  std::string text_;
};

SqliteError os_error(std::string_view what, int error_number) {
  return SqliteError{SQLITE_CANTOPEN, fmt::format("{}: {}", what, std::strerror(error_number)),
                     std::nullopt};
}

// A new database file gets mode 0600 before the engine opens it; the engine gives its
// -wal and -shm files the mode of the database file.
void create_private_file_if_missing(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  // Any failure (it exists, the folder is missing) is left to the engine to report.
}

// The copy's target: created with mode 0600, or an existing empty file made private. A
// file with content is refused so that no database is ever overwritten by a copy.
StorageResult<void> prepare_copy_target(const std::filesystem::path& target) {
  int fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(os_error("cannot create the copy", errno));
  struct stat info {};
  StorageResult<void> result;
  if (::fstat(fd, &info) != 0) {
    result = std::unexpected(os_error("cannot create the copy", errno));
  } else if (info.st_size > 0) {
    result = std::unexpected(
        SqliteError{SQLITE_CANTOPEN, "the copy's target file already exists", std::nullopt});
  } else if (::fchmod(fd, 0600) != 0) {
    result = std::unexpected(os_error("cannot create the copy", errno));
  }
  ::close(fd);
  return result;
}

// All rows of the cipher's check (it reads every page and checks its authentication code).
StorageResult<void> cipher_check(Db& db) {
  RV_ASSIGN(Stmt cipher, db.prepare_uncached("PRAGMA cipher_integrity_check"));
  std::string problems;
  int rows = 0;
  for (;;) {
    RV_ASSIGN(bool has_row, cipher.step());
    if (!has_row) break;
    if (rows++ > 0) problems += "; ";
    problems += cipher.text(0);
  }
  if (rows > 0) return std::unexpected(StorageError::integrity(std::move(problems)));
  return {};
}

// Asks the system to read the whole file into its cache at once, in file order: the quick
// check reads pages in the trees' order, which from a disk is one seek per page.
void read_ahead(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
  ::close(fd);
}

}  // namespace

StorageResult<Db> open_database(const std::filesystem::path& path, DatabaseKeyView key) {
  if (key.size() != kDatabaseKeySize) return std::unexpected(StorageError::wrong_key());

  create_private_file_if_missing(path);
  RV_ASSIGN(Db db, Db::open(path.string()));

  // Plain SQLite has no such pragma: it answers no row, and the file would stay unencrypted.
  {
    auto version = db.prepare_uncached("PRAGMA cipher_version");
    if (!version) return std::unexpected(StorageError::no_cipher());
    auto row = version->step();
    if (!row || !*row || version->is_null(0) || domain::trim_unicode(version->text(0)).empty()) {
      return std::unexpected(StorageError::no_cipher());
    }
  }

  {
    RawKeyText key_text(key);
    if (sqlite3_key_v2(db.raw(), "main", key_text.data(), key_text.size()) != SQLITE_OK) {
      return std::unexpected(db.last_error());
    }
  }
  if (sqlite3_busy_timeout(db.raw(), kBusyTimeoutMs) != SQLITE_OK) {
    return std::unexpected(db.last_error());
  }

  // The first read of a page: a key that does not decrypt the file (or a file that is no
  // database) fails here, before anything has been written.
  {
    auto probe = db.prepare_uncached("SELECT count(*) FROM sqlite_master");
    if (!probe || !probe->step()) return std::unexpected(StorageError::wrong_key());
  }

  for (std::string_view pragma : kConnectionPragmas) RV_TRY(db.exec(pragma));
  return db;
}

StorageResult<void> quick_check(Db& db) {
  RV_ASSIGN(Stmt quick, db.prepare_uncached("PRAGMA quick_check"));
  RV_ASSIGN(bool has_row, quick.step());
  if (!has_row) return std::unexpected(Db::no_row_error());
  std::string first = quick.text(0);
  if (first != "ok") return std::unexpected(StorageError::integrity(std::move(first)));
  return {};
}

StorageResult<void> check_integrity(Db& db) {
  RV_TRY(quick_check(db));
  return cipher_check(db);
}

StorageResult<void> check_integrity_side_by_side(Db& db, const std::filesystem::path& path,
                                                 DatabaseKeyView key) {
  RV_ASSIGN(Db side, open_database(path, key));
  RV_TRY(side.exec(kPassingCacheSize));
  read_ahead(path);
  StorageResult<void> quick;
  std::thread quick_thread;
  try {
    quick_thread = std::thread([&] { quick = quick_check(side); });
  } catch (const std::system_error&) {
    return check_integrity(db);  // no thread to be had: one check after the other
  }
  StorageResult<void> cipher = cipher_check(db);
  quick_thread.join();
  if (!quick) return quick;
  return cipher;
}

StorageResult<void> export_encrypted(Db& db, const std::filesystem::path& target,
                                     DatabaseKeyView key) {
  if (key.size() != kDatabaseKeySize) return std::unexpected(StorageError::wrong_key());
  // The copy runs in a transaction of its own, and its failure path rolls back: inside the
  // caller's transaction that would end it and discard the caller's writes.
  if (!sqlite3_get_autocommit(db.raw())) {
    return std::unexpected(SqliteError{
        SQLITE_MISUSE, "a copy cannot be made inside an open transaction", std::nullopt});
  }
  // Absolute, so that ATTACH never reads the path as a "file:" URI.
  std::error_code absolute_ec;
  const std::filesystem::path absolute_target = std::filesystem::absolute(target, absolute_ec);
  if (absolute_ec) return std::unexpected(os_error("cannot create the copy", absolute_ec.value()));
  const std::string& path_text = absolute_target.native();
  // Replacing bad bytes would write the copy somewhere other than where it was asked for.
  if (!domain::is_valid_utf8(path_text)) {
    return std::unexpected(
        SqliteError{SQLITE_CANTOPEN, "the copy's path is not valid UTF-8", std::nullopt});
  }
  RV_TRY(prepare_copy_target(absolute_target));

  {
    RawKeyText key_text(key);
    RV_ASSIGN(Stmt attach, db.prepare_uncached("ATTACH DATABASE ?1 AS export KEY ?2"));
    attach.bind(1, std::string_view(path_text));
    // Bound without a copy: the statement is finalized before the key text is wiped.
    if (int rc = sqlite3_bind_text(attach.raw(), 2, key_text.data(), key_text.size(),
                                   SQLITE_STATIC);
        rc != SQLITE_OK) {
      return std::unexpected(SqliteError{rc, sqlite3_errstr(rc), std::nullopt});
    }
    RV_TRY(attach.run());
  }

  // One transaction for the whole copy: the engine's copy otherwise commits (and syncs)
  // once per table.
  auto exported = db.exec("BEGIN DEFERRED; SELECT sqlcipher_export('export'); COMMIT;");
  if (!exported && !sqlite3_get_autocommit(db.raw())) (void)db.exec("ROLLBACK");
  // Detach even after a failed copy, so that a later copy finds the name free.
  auto detached = db.exec("DETACH DATABASE export");
  if (!exported) return exported;
  return detached;
}

StorageResult<void> export_encrypted_durably(Db& db, const std::filesystem::path& target,
                                             DatabaseKeyView key) {
  std::error_code exists_ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(target, exists_ec))) {
    return std::unexpected(
        SqliteError{SQLITE_CANTOPEN, "the copy's target file already exists", std::nullopt});
  }
  const std::filesystem::path partial =
      folder_of(target) / ("." + target.filename().string() + std::string(kPartialSuffix));
  auto copied = export_encrypted(db, partial, key);
  if (copied) {
    std::error_code failed = sync_file(partial);
    if (!failed) failed = rename_durably(partial, target);
    if (failed) copied = std::unexpected(os_error("cannot keep the copy", failed.value()));
  }
  if (!copied) {
    ::unlink(partial.c_str());
    ::unlink((partial.string() + std::string(kJournalSuffix)).c_str());
  }
  return copied;
}

void remove_cut_short_copies(const std::filesystem::path& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const bool partial = name.ends_with(kPartialSuffix) ||
                         name.ends_with(std::string(kPartialSuffix) + std::string(kJournalSuffix));
    if (name.starts_with('.') && partial) ::unlink(it->path().c_str());
  }
}

}  // namespace rv::storage
