#pragma once
// Web addresses opened in the user's browser.
#include <expected>
#include <string>
#include <string_view>

namespace rv::desktop {

// Hands an https address to the desktop's default handler for its scheme through GIO: the
// address reaches the handler as one argument, never through a shell. Returns once the
// handler is started; whether the page shows is not observed. Refuses any other scheme. The
// error is GIO's text (no handler, a handler that cannot be started).
std::expected<void, std::string> open_web_address(std::string_view address);

}  // namespace rv::desktop
