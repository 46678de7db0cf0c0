#pragma once
// The front end's log line, run inline on the main thread (as print_page is, beside the other
// printing commands). It takes no lock, so it works before sign-in and after a failed start.
#include <string>

#include "app/base/app_error.hpp"
#include "app/wire/reader.hpp"
#include "desktop/frame/app_log.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

struct ClientLogArgs {
  std::string message;
};

}  // namespace rv::desktop::commands

namespace rv::app::wire {
template <>
inline const RecordSpec<desktop::commands::ClientLogArgs>& WireRecord<desktop::commands::ClientLogArgs>::layout() {
  using desktop::commands::ClientLogArgs;
  static const RecordSpec<ClientLogArgs> fields{"ClientLogArgs",
                                                {field<Text>("message", kRequired, &ClientLogArgs::message)}};
  return fields;
}
}  // namespace rv::app::wire

namespace rv::desktop::commands {

// One front-end line in the application log.
inline void client_log(HandCall<ClientLogArgs, void>&& call) {
  auto boot = boot_state_for_command();
  if (!boot) return call.fail(app::AppError::internal("start-up has not run"));
  auto in = call.arguments();
  if (!in) return call.refuse(in.error());
  rv::desktop::client_log(*boot, in->message);
  call.answer();
}

inline constexpr CommandRow kShellCommands[] = {
    handwritten<&client_log>("client_log", RunOn::Caller),
};

}  // namespace rv::desktop::commands
