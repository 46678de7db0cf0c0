/*
 * Program entry: notes the program file, builds the configuration, then hands it with the
 * arguments to run_program, whose return value becomes the exit status.
 */
#include <cstdio>
#include <span>
#include <string_view>

#include <fmt/format.h>

#include "desktop/frame/startup.hpp"
#include "desktop/shell/app_config.hpp"
#include "desktop/shell/assets.hpp"
#include "desktop/shell/program.hpp"
#include "desktop/shell/relaunch.hpp"

int main(int argc, char** argv) {
  using namespace rv::desktop;
  remember_program_file();
  auto config = prepare_app_config(app_version(), embedded_ui_assets());
  if (!config) {
    fmt::print(stderr, "cannot prepare the application configuration: {}\n", config.error());
    return 101;
  }
  // Skips the program name: argc 3 gives a view of argv[1] and argv[2]. With argc 0 the view is
  // empty instead of having length -1.
  const std::span<char* const> args(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0);
  ProgramOptions options;
  options.command_line = std::span<char* const>(argv, argc);
#ifdef RV_AUTOMATION
  for (const char* arg : args) {
    if (std::string_view(arg) == "--automation") options.automation = true;
  }
#endif
  return run_program(*config, args, options);
}
