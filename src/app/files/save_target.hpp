#pragma once
// The one check before the program writes a file where the user chose (a CSV, a report or GST
// file, a PDF, the support file, the full export): never into the data folder, where the
// database and its -wal and -shm files live, nor into a backup folder: the backup folder and
// every "Rivano-Backups" folder (a pendrive's, or one made in a place chosen for a backup).
#include <filesystem>
#include <string_view>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"

namespace rv::app {

inline constexpr std::string_view kPrivateFolderRefusal =
    "Choose a folder outside the program's data and backup folders";

// Validation kPrivateFolderRefusal when `target`, its links and ".." resolved (a link named
// like the file, or a folder of the path that leads inside), is the data folder, the backup
// folder or a folder named "Rivano-Backups", or lies below one of them. Reads the settings for the backup folder, so the caller
// holds no database lock.
AppResult<void> refuse_private_target(AppState& app, const std::filesystem::path& target);

}  // namespace rv::app
