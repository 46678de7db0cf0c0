#pragma once
// The outcome of start-up, kept for the whole run: the log path (known even when start-up
// failed) and either the shared application state or the boot error. Every command task
// looks it up first.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "storage/secret_store.hpp"

namespace rv::desktop {

// After a start that failed before the database was open (the data folder, the swap, the
// database key or the open itself), what a restore from the first-run screen needs: a shop
// whose keyring was reset can still put a backup in place instead of staying at the error.
struct RestoreWithoutDatabase {
  std::filesystem::path data_dir;
  std::shared_ptr<storage::SecretStore> secrets;
};

struct BootState {
  std::filesystem::path log_path;
  std::expected<std::shared_ptr<app::AppState>, app::AppError> boot_result;
  std::optional<RestoreWithoutDatabase> restore_without_database = std::nullopt;  // only after such a failure
};

// The state registry. Start-up installs the one BootState; tests install their own.
void install_boot_state(std::shared_ptr<const BootState> state);
// The installed BootState; null only before start-up.
std::shared_ptr<const BootState> current_boot_state();

// The program runs start-up beside the window's creation: from this call until a BootState is
// installed, awaited_boot_state() waits for it.
void begin_boot();
// The installed BootState, once start-up (begun or not) has ended; null when it never began.
std::shared_ptr<const BootState> awaited_boot_state();

}  // namespace rv::desktop
