#include "app/files/save_target.hpp"

#include "app/backup/backup_run.hpp"
#include "app/backup/drives.hpp"
#include "domain/try.hpp"
#include "storage/user_files.hpp"

namespace rv::app {

AppResult<void> refuse_private_target(AppState& app, const std::filesystem::path& target) {
  if (storage::lies_inside(target, app.data_dir)) {
    return std::unexpected(AppError::validation(std::string(kPrivateFolderRefusal)));
  }
  RV_ASSIGN(std::filesystem::path backups, resolve_backup_folder(app));
  if (storage::lies_inside(target, backups)) {
    return std::unexpected(AppError::validation(std::string(kPrivateFolderRefusal)));
  }
  // A pendrive's folder, or one a backup made in a place the user chose: backups live there
  // too, and a typed name could replace one.
  if (storage::lies_inside_folder_named(target, kPendriveFolderName)) {
    return std::unexpected(AppError::validation(std::string(kPrivateFolderRefusal)));
  }
  return {};
}

}  // namespace rv::app
