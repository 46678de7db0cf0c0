#pragma once
// The front end's log line, run inline on the main thread (as print_page is, beside the other
// printing commands). It takes no lock, so it works before sign-in and after a failed start.
#include "app/frame/app_error.hpp"
#include "app/wire/reader.hpp"
#include "desktop/frame/app_log.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

// One front-end line in the application log.
inline void client_log(Call&& call) {
  auto boot = boot_state_for_command();
  if (!boot) return answer_app_error(call, app::AppError::internal("start-up has not run"));
  const Args args(call.command, call.args_json);
  auto message = args.get("message", app::wire::read_text);
  if (!message) return answer_text_error(call, message.error().text);
  rv::desktop::client_log(*boot, *message);
  answer_null(call);
}

inline constexpr CommandRow kShellCommands[] = {
    handwritten<&client_log>("client_log", RunOn::Caller),
};

}  // namespace rv::desktop::commands
