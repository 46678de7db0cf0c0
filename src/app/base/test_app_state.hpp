#pragma once
// For tests of code that takes an AppState: a real encrypted database in the given folder,
// fully migrated, with its installation identity and an in-memory secret store. Test code only.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/base/app_state.hpp"
#include "app/base/read_connection.hpp"
#include "storage/connection.hpp"
#include "storage/identity.hpp"
#include "storage/migrations.hpp"
#include "storage/secret_store_memory.hpp"

namespace rv::app::testing {

inline std::shared_ptr<AppState> make_test_app_state(
    const std::filesystem::path& data_dir, std::shared_ptr<Drives> drives = make_local_drives()) {
  const std::vector<std::uint8_t> key(storage::kDatabaseKeySize, 0x5a);
  auto db = storage::open_database(data_dir / "rivano.db", key);
  if (!db) throw std::runtime_error(storage::describe_storage_error(db.error()));
  if (auto migrated = storage::migrate_new_database(*db); !migrated) {
    throw std::runtime_error(storage::describe_storage_error(migrated.error()));
  }
  auto ids = storage::ensure_install_ids(*db);
  if (!ids) throw std::runtime_error(storage::describe_storage_error(ids.error()));
  auto state = std::make_shared<AppState>(
      data_dir, "raz.adizide.rarore", "0.1.3", storage::make_memory_secret_store(), Kdf{},
      storage::new_install_identity(ids->org_id, ids->branch_id, ids->device_id), std::move(*db),
      std::move(drives));
  // As start-up does, so that the tests read the way the program does.
  if (auto opened = open_read_connections(*state, data_dir / "rivano.db", key); !opened) {
    throw std::runtime_error(opened.error().message);
  }
  return state;
}

}  // namespace rv::app::testing
