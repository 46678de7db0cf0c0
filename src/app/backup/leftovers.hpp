#pragma once
// What a killed backup run or staged restore left behind: part files and temporary copies of
// the whole shop, in the backup folder and in the data folder. Runs and stagings clear their
// own folder when they take its lock (run_lock.hpp); start-up clears both folders once more,
// so that a copy of the shop does not wait for the next backup to go.
#include "app/base/app_state.hpp"

namespace rv::app {

// At start-up, before any command or the automatic backup thread runs: the stale run files
// (storage::is_run_file_name, nothing else) of the data folder and of the backup folder, each
// removed only when no one holds that folder's lock. Never waits and never fails: a folder
// that is busy, missing or unreadable (or a backup folder the settings cannot name) is left as
// it is for the next run.
void remove_leftovers(AppState& app);

}  // namespace rv::app
