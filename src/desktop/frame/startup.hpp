#pragma once
// Start-up: from the data folder to the shared application state, before the window can
// serve a single command. Its outcome, success or boot error, is the BootState; a failed
// start never stops the program.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "desktop/frame/boot_state.hpp"
#include "storage/secret_store.hpp"

namespace rv::desktop {

inline constexpr std::string_view kBundleIdentifier = "raz.adizide.rarore";
// The program's version text (start-up line, boot_status, backups).
std::string_view app_version();

// GLib's user data folder ($XDG_DATA_HOME or ~/.local/share) / the identifier; when it
// cannot be named, the per-user temporary folder / the identifier.
std::filesystem::path default_data_dir(std::string_view identifier = kBundleIdentifier);

// data folder / "logs" / "rivano.log".
std::filesystem::path log_path_for(const std::filesystem::path& data_dir);

// The sequence: create the data folder (kept at mode 0700); swap in "restore-staged.db"
// (the live files go to pre-restore/<local %Y%m%d-%H%M%S>/); read or make the database key;
// open and key rivano.db; migrate (copy into pre-migration first); check integrity (the two
// checks side by side); make the
// installation identity when missing. The first failure is the boot error. The key's bytes
// are wiped before returning on every path. `database_opened`, when given, tells whether the
// sequence got past opening the database.
app::AppResult<std::shared_ptr<app::AppState>> boot(const std::filesystem::path& data_dir,
                                                    std::string identifier,
                                                    std::string version,
                                                    std::shared_ptr<storage::SecretStore> secrets,
                                                    app::Kdf kdf,
                                                    std::shared_ptr<app::Drives> drives,
                                                    bool* database_opened = nullptr);

struct StartupOptions {
  std::filesystem::path data_dir;  // default_data_dir() in the program; a temp folder in tests
  std::shared_ptr<storage::SecretStore> secrets;  // the keyring store in the program
  std::string identifier = std::string(kBundleIdentifier);
  std::string version = std::string(app_version());
  app::Kdf kdf;
  std::shared_ptr<app::Drives> drives = app::make_local_drives();  // the desktop's in the program
};

// The setup hook's work: boot, one log line ("started v{}" or "boot failed: {} {}" with the
// message's log_excerpt), and
// the BootState installed in the registry (also returned); after a success the automatic
// backup thread is started. Always succeeds.
std::shared_ptr<const BootState> app_setup(StartupOptions options);

}  // namespace rv::desktop
