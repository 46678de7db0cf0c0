#pragma once
// The program's run after its configuration is prepared: the single-instance hand-over, the
// GTK shell, start-up, the window and the main loop.
#include <span>

#include "desktop/shell/app_config.hpp"

namespace rv::desktop {

struct ProgramOptions {
  // Test build only (--automation): WebKitWebDriver drives the window.
  bool automation = false;
  // The whole command line as given (argv), which a restart runs again.
  std::span<char* const> command_line;
};

// The exit status: 0 after the window closed or after handing over to a running instance;
// 1 with "failed to start: {}" on standard error when the shell cannot be set up. After
// restart_app the window and the single-instance socket go, and the process becomes the
// program again (relaunch.hpp); 1 with "failed to restart: {}" when that cannot happen. A failed
// start-up of the data is not a failure here: the window opens and shows it.
// `args` are the program's own arguments (without its name); only a later start sees them,
// and it ignores them.
int run_program(const AppConfig& config, std::span<char* const> args, ProgramOptions options);

}  // namespace rv::desktop
