#pragma once
// The commands the front end calls before anyone signs in: whether start-up failed, whether
// the shop still has to be set up, and the first-run setup.
#include <optional>

#include "app/base/app_error_wire.hpp"
#include "app/setup/first_run.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

// null after a successful start, else the boot error's object, as a value. Never logs.
inline void boot_error(HandCall<NoArgs, std::optional<app::AppError>>&& call) {
  auto boot = boot_state_for_command();
  if (!boot) return call.fail(app::AppError::internal("start-up has not run"));
  if (boot->boot_result) return call.answer(std::nullopt);
  call.answer(boot->boot_result.error());
}

inline constexpr CommandRow kBootCommands[] = {
    handwritten<&boot_error>("boot_error"),
    command<&app::boot_status>("boot_status"),
    command<&app::setup>("setup"),
};

}  // namespace rv::desktop::commands
