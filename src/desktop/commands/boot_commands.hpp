#pragma once
// The commands the front end calls before anyone signs in: whether start-up failed, whether
// the shop still has to be set up, and the first-run setup.
#include "app/setup/first_run.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

// null after a successful start, else the boot error's object, as a value. Never logs.
inline void boot_error(Call&& call) {
  auto boot = boot_state_for_command();
  if (!boot) return answer_app_error(call, app::AppError::internal("start-up has not run"));
  if (boot->boot_result) return answer_null(call);
  answer_json_text(call, app::serialize_app_error(boot->boot_result.error()));
}

inline constexpr CommandRow kBootCommands[] = {
    handwritten<&boot_error>("boot_error"),
    command<&app::boot_status>("boot_status"),
    command<&app::setup>("setup"),
};

}  // namespace rv::desktop::commands
