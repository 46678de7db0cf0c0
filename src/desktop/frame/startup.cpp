/*
 * Takes the program from a bare data folder to a shared application state, or to the one error
 * that stopped it. app_setup calls boot, logs the outcome, installs it for the command handlers
 * and, after a success, clears leftovers and starts automatic backups. Within boot the order
 * matters: a staged restore is swapped in before the key is loaded and the database opened, and
 * migration comes before the integrity check and the installation ids. A step that fails ends boot
 * with an AppError, except the read connections, whose failure is only logged.
 */
#include "desktop/frame/startup.hpp"

#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cerrno>
#include <ctime>

#include <fmt/core.h>

#include "app/backup/leftovers.hpp"
#include "app/base/backup_error_map.hpp"
#include "app/base/read_connection.hpp"
#include "desktop/frame/app_log.hpp"
#include "desktop/frame/auto_backup.hpp"
#include "desktop/frame/private_dirs.hpp"
#include "storage/connection.hpp"
#include "storage/identity.hpp"
#include "storage/migrations.hpp"

namespace rv::desktop {

namespace fs = std::filesystem;
using app::AppError;

namespace {

constexpr std::string_view kDatabaseFile = "rivano.db";
constexpr std::string_view kStagedRestoreFile = "restore-staged.db";

// A move into a pre-restore folder must never replace a file already kept there (two swaps
// within one second share the folder name).
std::error_code move_without_replacing(const fs::path& from, const fs::path& to) {
  // With RENAME_NOREPLACE the kernel checks the target and moves the file in one step, so nothing
  // can appear at the target in between.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int error = errno;
  // EINVAL and ENOSYS mean the flag or the call is not supported here. Other errors, such as
  // EEXIST for a taken name, are the final answer.
  if (error != EINVAL && error != ENOSYS) return {error, std::generic_category()};
  // The file system cannot refuse a replacement by itself.
  std::error_code ec;
  // symlink_status does not follow links, so even a dangling link counts as a file that must not
  // be replaced.
  if (fs::exists(fs::symlink_status(to, ec))) return std::make_error_code(std::errc::file_exists);
  fs::rename(from, to, ec);
  return ec;
}

// The staged restore becomes the database; the files it replaces are kept.
app::AppResult<void> swap_in_staged_restore(const fs::path& data_dir) {
  const fs::path staged = data_dir / kStagedRestoreFile;
  std::error_code ec;
  const auto status = fs::status(staged, ec);
  // Without a staged file there is nothing to swap, and the start goes on with the live database.
  if (ec || !fs::exists(status)) return {};

  // The name is local time to the second, for example pre-restore/20250131-094500.
  const fs::path kept = data_dir / "pre-restore" / local_time_text("%Y%m%d-%H%M%S");
  if (auto failed = make_private_dirs(kept)) return std::unexpected(app::backup_io_error(failed));
  const std::string db_name(kDatabaseFile);
  // The -wal and -shm files belong to the old SQLite database, so they move with it and do not end
  // up beside the restored one.
  for (const std::string& name : {db_name, db_name + "-wal", db_name + "-shm"}) {
    const fs::path live = data_dir / name;
    std::error_code exists_ec;
    // A live file that is missing is skipped, which lets a restore go ahead when there is no
    // database at all.
    if (!fs::exists(fs::symlink_status(live, exists_ec))) continue;
    if (auto failed = move_without_replacing(live, kept / name)) {
      return std::unexpected(app::backup_io_error(failed));
    }
  }
  // The staged file moves last: a failure while the old files are being set aside leaves it in
  // place, where the next start finds it again. Both names are in the same folder, so this is a
  // plain rename without copying.
  fs::rename(staged, data_dir / kDatabaseFile, ec);
  if (ec) return std::unexpected(app::backup_io_error(ec));
  return {};
}

// Wipes the key's bytes however boot ends.
struct KeyWipe {
  // References, because both buffers are filled after this object is made; the destructor has to
  // see their final contents.
  storage::SecretBytes& secret;
  std::array<std::uint8_t, storage::kDatabaseKeySize>& key;
  ~KeyWipe() {
    // An empty buffer may have a null data pointer. explicit_bzero is used since a plain memset
    // just before the end of a lifetime may be optimised away.
    if (!secret.empty()) ::explicit_bzero(secret.data(), secret.size());
    ::explicit_bzero(key.data(), key.size());
  }
};

}  // namespace

std::string_view app_version() { return RV_VERSION; }

fs::path default_data_dir(std::string_view identifier) {
  // Read as it is now: GLib keeps its first answer for the life of the process.
  const char* set = std::getenv("XDG_DATA_HOME");
  // An XDG_DATA_HOME that is set but empty counts as unset, and GLib's answer is used instead.
  const char* data_home = set && *set ? set : g_get_user_data_dir();
  if (data_home && *data_home) return fs::path(data_home) / fs::path(std::string(identifier));
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  return temp / fs::path(std::string(identifier));
}

fs::path log_path_for(const fs::path& data_dir) { return data_dir / "logs" / "rivano.log"; }

app::AppResult<std::shared_ptr<app::AppState>> boot(const fs::path& data_dir,
                                                    std::string identifier,
                                                    std::string version,
                                                    std::shared_ptr<storage::SecretStore> secrets,
                                                    app::Kdf kdf,
                                                    std::shared_ptr<app::Drives> drives,
                                                    bool* database_opened) {
  // Cleared first, so that an early return reports the database as not opened.
  if (database_opened) *database_opened = false;
  if (auto failed = make_private_dirs(data_dir)) {
    return std::unexpected(app::io_error_to_internal(failed));
  }
  // Kept private even when an earlier build or the user widened it.
  (void)::chmod(data_dir.c_str(), 0700);

  // Has to run before open_database below, while this start holds no connection to the files being
  // moved.
  if (auto swapped = swap_in_staged_restore(data_dir); !swapped) {
    return std::unexpected(std::move(swapped.error()));
  }

  storage::SecretBytes secret;
  std::array<std::uint8_t, storage::kDatabaseKeySize> key{};
  // Declared after the two buffers: locals are destroyed in reverse order, so the wipe runs while
  // both still exist.
  KeyWipe wipe{secret, key};
  if (!secrets) {
    return std::unexpected(app::crypto_error_to_app_error(
        storage::CryptoError::key_store("no secret store")));
  }
  auto loaded = storage::load_database_key(*secrets, data_dir);
  if (!loaded) return std::unexpected(app::crypto_error_to_app_error(loaded.error()));
  secret = std::move(*loaded);
  // The copy below writes into a fixed array: a longer secret would run past its end, and a
  // shorter one would leave zero bytes in the key.
  if (secret.size() != key.size()) {
    return std::unexpected(app::crypto_error_to_app_error(storage::CryptoError::bad_key()));
  }
  std::copy(secret.begin(), secret.end(), key.begin());

  const fs::path db_path = data_dir / kDatabaseFile;
  auto db = storage::open_database(db_path, key);
  if (!db) return std::unexpected(app::map_storage_error(db.error()));
  // Set before migration, so a failed migration or integrity check still counts as an opened
  // database.
  if (database_opened) *database_opened = true;
  if (auto migrated = storage::run_migrations(*db, db_path, key, data_dir); !migrated) {
    return std::unexpected(app::map_storage_error(migrated.error()));
  }
  if (auto checked = storage::check_integrity_side_by_side(*db, db_path, key); !checked) {
    return std::unexpected(app::map_storage_error(checked.error()));
  }
  auto ids = storage::ensure_install_ids(*db);
  if (!ids) return std::unexpected(app::map_storage_error(ids.error()));
  auto identity = storage::new_install_identity(std::move(ids->org_id), std::move(ids->branch_id),
                                                std::move(ids->device_id));
  // From here the state owns the connection, the secret store and the identity; the locals they
  // came from are moved out and must not be used again.
  auto state = std::make_shared<app::AppState>(data_dir, std::move(identifier), std::move(version),
                                               std::move(secrets), kdf, std::move(identity),
                                               std::move(*db), std::move(drives));
  // The lambda holds its own copy of the path and not the state, so the state does not keep itself
  // alive.
  state->log_line = [log_path = log_path_for(data_dir)](std::string_view message) {
    append_log_line(log_path, message);
  };
  // Opened under the same key once the file is migrated. One that fails only leaves the
  // reads fewer connections (with none, they take the write connection as before).
  if (auto opened = app::open_read_connections(*state, db_path, key); !opened) {
    state->log_line(fmt::format("read connections: {}", opened.error().message));
  }
  return state;
}

std::shared_ptr<const BootState> app_setup(StartupOptions options) {
  auto state = std::make_shared<BootState>();
  state->log_path = log_path_for(options.data_dir);
  // Version and secret store are copied because the call to boot moves them out of the options,
  // and both are needed afterwards.
  const std::string version = options.version;
  const std::shared_ptr<storage::SecretStore> secrets = options.secrets;
  bool database_opened = false;
  state->boot_result = boot(options.data_dir, std::move(options.identifier),
                            std::move(options.version), std::move(options.secrets), options.kdf,
                            std::move(options.drives), &database_opened);
  if (state->boot_result) {
    append_log_line(state->log_path, fmt::format("started v{}", version));
  } else {
    const AppError& error = state->boot_result.error();
    append_log_line(state->log_path, fmt::format("boot failed: {} {}", app::error_kind_name(error.kind),
                                                 log_excerpt(error.message)));
    // Offered only when boot stopped before or at opening the database. A failure in a later step,
    // such as migration, leaves this unset.
    if (!database_opened && secrets) {
      state->restore_without_database = RestoreWithoutDatabase{options.data_dir, secrets};
    }
  }
  // Past this point the outcome is shared as const; `state` is empty after the move.
  std::shared_ptr<const BootState> installed = std::move(state);
  install_boot_state(installed);
  // One dereference reaches the shared pointer, the second the state itself. The cleanup returns
  // before the backup thread is started, so it does not run beside that thread's first work.
  if (installed->boot_result) app::remove_leftovers(**installed->boot_result);
  if (installed->boot_result) start_auto_backup_thread(installed->log_path, *installed->boot_result);
  return installed;
}

}  // namespace rv::desktop
