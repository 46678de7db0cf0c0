#pragma once
// The page's side of the command bridge, as text: what a posted message holds and how an
// answer is wrapped. window.webkit.messageHandlers.rivano.postMessage({cmd, args}) resolves
// with {"ok":true,"value":…} or {"ok":false,"error":…}: the error is the application error
// object {"code","message"} or a plain JSON string of the shell's own.
#include <expected>
#include <string>
#include <string_view>

#include "desktop/frame/call.hpp"

namespace rv::desktop {

struct CommandMessage {
  std::string command;
  std::string args_json;  // a JSON object's text; "{}" when the page sent no args
};

// Reads the message's JSON text. The error is the plain text the page is answered with;
// arguments nested deeper than 127 levels are "invalid args: recursion limit exceeded".
std::expected<CommandMessage, std::string> parse_command_message(std::string_view json);

// {"ok":true,"value":<json>} or {"ok":false,"error":<json>}; reply.json is embedded as it is.
std::string reply_envelope(const Reply& reply);

// A failure answered with a plain text error (JSON string).
Reply text_error(std::string_view text);

// "Command {} not found", the name as sent.
Reply command_not_found(std::string_view command);

}  // namespace rv::desktop
