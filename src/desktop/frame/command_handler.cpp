/*
 * Reads a command's arguments out of their JSON text and sends its answer back as JSON text. Args
 * parses once, in its constructor, and keeps a failure as text, so that the error can name the key
 * being read when it is reported. The answer functions each call the responder once, with ok true
 * for values and false for errors.
 */
#include "desktop/frame/command_handler.hpp"

#include "app/wire/json_text.hpp"

#include <fmt/core.h>

#include <string>

namespace rv::desktop {

namespace {

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

template <class J>
std::string compact(const J& value) {
  // Text from outside (file contents, engine messages) may hold bytes that are not UTF-8;
  // the answer must still go out.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// command_ is a view, so the caller's command string must outlive the Args.
Args::Args(std::string_view command, std::string_view args_json) : command_(command) {
  if (blank(args_json)) {
    object_ = nlohmann::json::object();
    return;
  }
  // A nested object notes its repeated keys for the record that reads it; the argument
  // object's own repeats are not refused (the last one counts).
  auto parsed = app::wire::parse_json_text(args_json, {.note_repeated_keys = true});
  if (!parsed) {
    unreadable_ = std::move(parsed.error().what);
    return;
  }
  object_ = std::move(*parsed);
  if (object_.is_null()) {
    object_ = nlohmann::json::object();
  } else if (!object_.is_object()) {
    // For the text [1] the reason is "invalid type: array, expected a map".
    unreadable_ = fmt::format("invalid type: {}, expected a map", object_.type_name());
  }
}

const nlohmann::json* Args::find(std::string_view key) const {
  // After a failed parse or a non-object text there are no keys to search. The pointer returned
  // below points into object_ and lasts only as long as this Args.
  if (!object_.is_object()) return nullptr;
  auto found = object_.find(key);
  return found == object_.end() ? nullptr : &*found;
}

ArgError Args::invalid(std::string_view key, std::string_view reason) const {
  return {fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason)};
}

ArgError Args::missing(std::string_view key) const {
  // The command is named twice: "invalid args `id` for command `x`: command x missing required key
  // id".
  return invalid(key, fmt::format("command {} missing required key {}", command_, key));
}

void answer_value(Call& call, const nlohmann::json& value) {
  call.respond(Reply{true, compact(value)});
}

void answer_value(Call& call, const nlohmann::ordered_json& value) {
  call.respond(Reply{true, compact(value)});
}

void answer_json_text(Call& call, std::string json_text) {
  // Sent as it stands, so the text must already be valid JSON.
  call.respond(Reply{true, std::move(json_text)});
}

void answer_null(Call& call) { call.respond(Reply{true, "null"}); }

void answer_app_error(Call& call, const app::AppError& error) {
  call.respond(Reply{false, app::serialize_app_error(error)});
}

void answer_text_error(Call& call, std::string_view text) {
  // Goes through a JSON string so that quotes and line breaks in the text are escaped.
  call.respond(Reply{false, compact(nlohmann::json(std::string(text)))});
}

std::shared_ptr<const BootState> boot_state_for_command() { return awaited_boot_state(); }

app::AppError unexpected_failure(const std::exception* error) {
  return app::AppError::internal(error ? fmt::format("unexpected failure: {}", error->what())
                                       : std::string("unexpected failure"));
}

}  // namespace rv::desktop
