#include "app/files/save_target.hpp"

#include "app/backup/backup_run.hpp"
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
  return {};
}

}  // namespace rv::app
