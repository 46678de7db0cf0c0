#pragma once
// The shared application state: made once by start-up, shared by reference count for the
// whole run (the boot state holds one reference, every command task one for its run, the
// automatic backup thread only a weak one). Its plain fields are set at start and read
// without locking; only the three guarded fields change afterwards, each behind its own
// mutex. Lock order: sessions, then database; never the other way round.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/backup/drives.hpp"
#include "app/base/poison_lock.hpp"
#include "domain/enums.hpp"
#include "storage/backup/backup_crypto.hpp"
#include "storage/connection_pool.hpp"
#include "storage/identity.hpp"
#include "storage/secret_store.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// The Argon2id cost of new backup key sets and of the all-data export.
using Kdf = storage::Kdf;

// One signed-in window of one user; lives only in memory.
struct Session {
  storage::RowId user_id;
  domain::Role role = domain::Role::Cashier;
  std::vector<domain::Role> extra_roles;
  std::int64_t last_seen = 0;  // UTC ms of the last accepted command
  bool locked = false;
};

// Session token (compared whole, case-sensitively) -> session.
using SessionTable = std::map<std::string, Session, std::less<>>;

struct AppState {
  AppState(std::filesystem::path data_dir, std::string identifier, std::string app_version,
           std::shared_ptr<storage::SecretStore> secrets, Kdf kdf,
           storage::InstallIdentity identity, storage::Db db, std::shared_ptr<Drives> drives)
      : data_dir(std::move(data_dir)),
        identifier(std::move(identifier)),
        app_version(std::move(app_version)),
        secrets(std::move(secrets)),
        kdf(kdf),
        identity(std::move(identity)),
        drives(std::move(drives)),
        db(std::move(db)) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  const std::filesystem::path data_dir;
  const std::string identifier;   // the bundle identifier, "raz.adizide.rarore"
  const std::string app_version;
  const std::shared_ptr<storage::SecretStore> secrets;
  const Kdf kdf;
  const storage::InstallIdentity identity;  // created_by unset
  const std::shared_ptr<Drives> drives;      // removable volumes and free space, for backups
  // One line to the program's log, for what the user need not see but support may ask
  // about; set by start-up before the state is shared, a no-op in tests.
  std::function<void(std::string_view)> log_line = [](std::string_view) {};

  // Reach these only through the guards (lock_db, lock_sessions, lock_pending_reset).
  Guarded<storage::Db> db;
  Guarded<SessionTable> sessions;
  Guarded<std::optional<std::string>> pending_reset;  // the support-reset challenge
  // The read connections (read_db): filled by start-up once the file is migrated
  // (open_read_connections); empty, reads take the write connection under its lock.
  // Declared last so that they close before the write connection.
  storage::ReadPool reads;
};

}  // namespace rv::app
