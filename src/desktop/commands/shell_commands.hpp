#pragma once
// The two commands that run inline on the main thread. Neither looks at the start-up result
// nor takes a lock, so both work before sign-in and after a failed start.
#include "app/frame/app_error.hpp"
#include "app/wire/reader.hpp"
#include "desktop/frame/app_log.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

// Opens the system print dialog for the calling window and answers once it is done with the
// page: null when printed, "cancelled" when the user closed the dialog, or Internal with the
// print system's reason. The page keeps the document in its print root until then. Never logs.
inline void print_page(Call&& call) {
  if (!call.window) return answer_app_error(call, app::AppError::internal("no window"));
  auto window = call.window;
  window->print_page([call = std::make_shared<Call>(std::move(call))](std::expected<bool, std::string> outcome) {
    if (!outcome.has_value()) return answer_app_error(*call, app::AppError::internal(outcome.error()));
    if (outcome.value_or(false)) return answer_null(*call);
    answer_json_text(*call, R"("cancelled")");
  });
}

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
    handwritten<&print_page>("print_page", RunOn::Caller),
    handwritten<&client_log>("client_log", RunOn::Caller),
};

}  // namespace rv::desktop::commands
