#pragma once
// The computer outside the database: a CSV file the user chose, a restart of the program and
// the support page in the browser. restart_app and open_support take no start-up state, so
// they also serve the start-up error's "Try again" and "Contact support".
#include <string_view>

#include <fmt/format.h>

#include "app/files/save_csv.hpp"
#include "desktop/frame/command_row.hpp"
#include "desktop/shell/links.hpp"
#include "desktop/shell/relaunch.hpp"

namespace rv::desktop::commands {

// The product's support page (a build setting).
inline constexpr std::string_view kSupportPageAddress = RV_SUPPORT_URL;

// Ends this program and starts it again in its place. On success the page gets no answer: it
// goes with the old process. Never logs.
inline void restart_app(HandCall<NoArgs, void>&& call) {
  auto requested = request_relaunch(call.responder());
  if (!requested) call.fail(app::AppError::internal(fmt::format("Could not restart: {}", requested.error())));
}

// Never logs.
inline void open_support(HandCall<NoArgs, void>&& call) {
  auto opened = open_web_address(kSupportPageAddress);
  if (!opened) return call.fail(app::AppError::internal(fmt::format("Could not open the link: {}", opened.error())));
  call.answer();
}

inline constexpr CommandRow kSystemCommands[] = {
    command<&app::save_csv>("save_csv", Guard::session(), Logging::Silent),
    handwritten<&restart_app>("restart_app"),
    handwritten<&open_support>("open_support"),
};

}  // namespace rv::desktop::commands
