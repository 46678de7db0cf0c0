#pragma once
// The frame every command runs in. Most commands are rows (command_row.hpp), which build on
// `serve`; a hand-written body `void name(HandCall<In, Out>&&)` reaches it through its call.
// `serve` does the common work in order:
//   1. take the BootState;
//   2. read the arguments by key (a failure answers the bridge's plain text
//      "invalid args `{}` for command `{}`: {}" and nothing else runs);
//   3. answer a copy of the boot error after a failed start;
//   4. run the body, which answers a value or an AppError;
//   5. log an Internal error (log_internal_error, unless the command is silent);
//   6. answer exactly once: the value's JSON / the AppError object.
#include <concepts>
#include <exception>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "desktop/frame/app_log.hpp"
#include "desktop/frame/boot_state.hpp"
#include "desktop/frame/call.hpp"

namespace rv::desktop {

// An argument that cannot be read: the whole plain-text answer.
struct ArgError {
  std::string text;
};

template <class T>
using ArgResult = std::expected<T, ArgError>;

// A reader's reason as text: a std::string, or a value with a `reason` or `message` member.
inline const std::string& arg_reason_text(const std::string& reason) { return reason; }
template <class E>
  requires requires(const E& e) { { e.reason } -> std::convertible_to<std::string>; }
std::string arg_reason_text(const E& e) { return e.reason; }
template <class E>
  requires(requires(const E& e) { { e.message } -> std::convertible_to<std::string>; } &&
           !requires(const E& e) { e.reason; })
std::string arg_reason_text(const E& e) { return e.message; }

// The call's argument object, read by key. An empty or null text is an object without
// keys; a text that is not a JSON object makes every key read fail. A nested object that
// repeats a key carries the repeats for the record that reads it (wire::kRepeatedKeysMember).
class Args {
 public:
  Args(std::string_view command, std::string_view args_json);

  std::string_view command() const { return command_; }
  // The key's value, or null when the key is absent.
  const nlohmann::json* find(std::string_view key) const;
  // The same, or the argument error of a text that is no JSON object.
  ArgResult<const nlohmann::json*> lookup(std::string_view key) const {
    if (unreadable_) return std::unexpected(invalid(key, *unreadable_));
    return find(key);
  }

  // "invalid args `{key}` for command `{command}`: {reason}".
  ArgError invalid(std::string_view key, std::string_view reason) const;
  // The same with the reason "command {command} missing required key {key}".
  ArgError missing(std::string_view key) const;

  // A required argument through a reader `(const json&) -> std::expected<T, Reason>`. The
  // reader sees null too and decides.
  template <class Reader>
  auto get(std::string_view key, Reader&& reader) const
      -> ArgResult<typename std::invoke_result_t<Reader, const nlohmann::json&>::value_type> {
    if (unreadable_) return std::unexpected(invalid(key, *unreadable_));
    const nlohmann::json* value = find(key);
    if (!value) return std::unexpected(missing(key));
    auto read = std::forward<Reader>(reader)(*value);
    if (!read) return std::unexpected(invalid(key, arg_reason_text(read.error())));
    return std::move(*read);
  }

 private:
  std::string_view command_;
  nlohmann::json object_;
  std::optional<std::string> unreadable_;  // the parser's reason when the text is no object
};

// For commands without arguments.
struct NoArgs {};

// An answer already written as compact JSON text by a wire writer.
struct JsonText {
  std::string text;
};

// What a body may use beyond the application state.
struct CommandContext {
  std::string_view command;
  const BootState& boot;
  const std::shared_ptr<app::AppState>& app;
  const std::shared_ptr<PageHost>& window;
};

enum class Logging : std::uint8_t {
  Internal,  // Internal errors go to the log (nearly every command)
  Silent,    // never logs
};

// Answering. Each sends one Reply through the call's responder.
void answer_value(Call& call, const nlohmann::json& value);
void answer_value(Call& call, const nlohmann::ordered_json& value);
void answer_json_text(Call& call, std::string json_text);
void answer_null(Call& call);
void answer_app_error(Call& call, const app::AppError& error);
void answer_text_error(Call& call, std::string_view text);  // a plain JSON string

// The BootState for a task, waiting while start-up is still under way; never null while the
// program runs. In a process without one, null (the callers answer an Internal error).
std::shared_ptr<const BootState> boot_state_for_command();

// Internal error for an exception that escaped a body; the locks it held are poisoned by then.
app::AppError unexpected_failure(const std::exception* error);

namespace detail {

template <class R>
void answer_outcome(Call& call, R&& outcome) {
  using V = typename std::remove_cvref_t<R>::value_type;
  if (!outcome) return answer_app_error(call, outcome.error());
  if constexpr (std::is_void_v<V>) {
    answer_null(call);
  } else if constexpr (std::is_same_v<V, JsonText>) {
    answer_json_text(call, std::move(outcome->text));
  } else {
    answer_value(call, *outcome);
  }
}

template <class Body, class Input>
auto run_body(Body& body, const CommandContext& cx, Input&& input) {
  if constexpr (std::is_invocable_v<Body&, const CommandContext&, Input&&>) {
    return body(cx, std::forward<Input>(input));
  } else {
    return body(*cx.app, std::forward<Input>(input));
  }
}

}  // namespace detail

// The last steps of every command: `run()` (an app::AppResult), an exception that escapes it
// turned into its Internal error, the log line, the one answer.
template <class Run>
void run_and_answer(Call& call, const BootState& boot, Logging logging, Run&& run) {
  using Outcome = decltype(run());
  std::optional<Outcome> outcome;
  try {
    outcome.emplace(run());
  } catch (const std::exception& e) {
    outcome.emplace(std::unexpected(unexpected_failure(&e)));
  } catch (...) {
    outcome.emplace(std::unexpected(unexpected_failure(nullptr)));
  }
  if (logging == Logging::Internal && !*outcome) log_internal_error(boot, call.command, outcome->error());
  detail::answer_outcome(call, std::move(*outcome));
}

// The common run described at the top of this file. `read_args(const Args&)` answers
// ArgResult<Input>; `body` is `(app::AppState&, Input)` or `(const CommandContext&, Input)`
// and answers app::AppResult<json | ordered_json | JsonText | void>.
template <class ReadArgs, class Body>
void serve(Call& call, ReadArgs&& read_args, Body&& body, Logging logging = Logging::Internal) {
  auto boot = boot_state_for_command();
  if (!boot) return answer_app_error(call, app::AppError::internal("start-up has not run"));
  Args args(call.command, call.args_json);
  auto input = std::forward<ReadArgs>(read_args)(args);
  if (!input) return answer_text_error(call, input.error().text);
  if (!boot->boot_result) {
    if (logging == Logging::Internal) log_internal_error(*boot, call.command, boot->boot_result.error());
    return answer_app_error(call, boot->boot_result.error());
  }
  const std::shared_ptr<app::AppState> app = *boot->boot_result;
  const CommandContext cx{call.command, *boot, app, call.window};
  run_and_answer(call, *boot, logging, [&] { return detail::run_body(body, cx, std::move(*input)); });
}

}  // namespace rv::desktop
