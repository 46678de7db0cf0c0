#include "desktop/shell/envelope.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/wire/json_text.hpp"

namespace rv::desktop {
namespace {

// Arguments may nest as deep as the readers of records go (127 levels, the 128th refused),
// plus the message around them. Writing the arguments out again recurses once per level on
// the main thread, so a deeper message would overflow its stack.
constexpr std::size_t kMaxMessageDepth = 128;

}  // namespace

std::expected<CommandMessage, std::string> parse_command_message(std::string_view json) {
  auto parsed = app::wire::parse_json_text(json, {.max_depth = kMaxMessageDepth});
  if (!parsed) {
    return std::unexpected(std::string{parsed.error().too_deep ? "invalid args: recursion limit exceeded"
                                                               : "the command message is not JSON"});
  }
  const nlohmann::json& message = *parsed;
  if (!message.is_object()) {
    return std::unexpected(std::string{"the command message must be an object {cmd, args}"});
  }
  const auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) {
    return std::unexpected(std::string{"the command message has no command name (cmd)"});
  }
  CommandMessage out{cmd->get<std::string>(), "{}"};
  const auto args = message.find("args");
  if (args != message.end() && !args->is_null()) out.args_json = args->dump();
  return out;
}

std::string reply_envelope(const Reply& reply) {
  std::string text = reply.ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)";
  text += reply.json.empty() ? std::string_view{"null"} : std::string_view{reply.json};
  text += '}';
  return text;
}

Reply text_error(std::string_view text) {
  return Reply{false, nlohmann::json(text).dump(-1, ' ', false,
                                                nlohmann::json::error_handler_t::replace)};
}

Reply command_not_found(std::string_view command) {
  return text_error(fmt::format("Command {} not found", command));
}

}  // namespace rv::desktop
