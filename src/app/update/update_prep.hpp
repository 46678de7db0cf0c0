#pragma once
// Updates reach the shop as signed files: a first line "RVUPD1.<manifest>.<signature>" (see
// signed_line.hpp) and the installer after it. Preparing one checks the signature against the
// trusted keys, the manifest, and the installer's SHA-256, then stores the installer in the
// data folder's "updates" folder and remembers its digest; running one opens only that file,
// and only while it still has that digest.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "storage/backup/backup_crypto.hpp"
#include "app/wire/reader.hpp"

namespace rv::app {

struct UpdateManifest {
  std::string version;
  std::string release_date;  // "%Y-%m-%d", a real calendar date
  std::string platform;
  std::string installer_name;
  std::string sha256;  // lower-case hex of the installer
  std::string notes;
};

struct PreparedUpdate {
  UpdateManifest manifest;
  std::string installer_path;
};

struct PrepareUpdateArgs {
  std::string path;
};

struct RunInstallerArgs {
  std::string installer_path;
};

// The file's bytes, for a user with settings_manage (the row's guard). Refused before
// anything is written: no first line, a line that is not UTF-8 or not well formed, a
// manifest that is not six members of the right kinds ("The update file is not a valid
// update"); a signature no trusted key makes ("The update file is not signed by Orvanta
// Crest"); a checksum that differs ("update file is damaged (checksum mismatch)"); an
// installer name with no last component (Validation "update has no installer name"). The
// installer goes to updates/<last component> through a 0600 temporary sibling, flushed and
// renamed; its digest is kept in the meta store for run_installer; "update.prepare" is audited.
AppResult<PreparedUpdate> stage_update_installer(AppState& app, const Actor& actor,
                                                 std::span<const std::uint8_t> file,
                                                 std::span<const storage::Key32> trusted);

// Reads the chosen file, a regular file of at most 512 MiB (Validation "Could not read file:
// {}", a folder or a device refused before anything is read), and stages it, trusting the keys
// the program was built with.
AppResult<PreparedUpdate> prepare_update(AppState& app, const Actor& actor, const PrepareUpdateArgs& args);

// The installer to open: the path resolved (links, "." and "..") must lie in the updates
// folder, name the installer staged last, and still hash to the digest verified when it was
// staged; otherwise Validation "Installer must come from a verified update package".
AppResult<std::filesystem::path> installer_to_run(AppState& app, const Actor& actor, const RunInstallerArgs& args);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<UpdateManifest>& WireRecord<UpdateManifest>::layout();
template <> const RecordSpec<PrepareUpdateArgs>& WireRecord<PrepareUpdateArgs>::layout();
template <> const RecordSpec<RunInstallerArgs>& WireRecord<RunInstallerArgs>::layout();
// [manifest, installer_path]: two elements, never a bare object.
template <> const RecordSpec<PreparedUpdate>& WireRecord<PreparedUpdate>::layout();
}  // namespace rv::app::wire
