/*
 * Clears stale run files from the data folder first, then from the backup folder if its path
 * resolves.
 */
#include "app/backup/leftovers.hpp"

#include "app/backup/backup_run.hpp"
#include "storage/backup/run_lock.hpp"

namespace rv::app {

void remove_leftovers(AppState& app) {
  storage::remove_stale_run_files_when_idle(app.data_dir);
  if (auto folder = resolve_backup_folder(app)) storage::remove_stale_run_files_when_idle(*folder);
}

}  // namespace rv::app
