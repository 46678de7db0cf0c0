#pragma once
// One call of the page's command bridge, as the shell hands it to the dispatcher.
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace rv::desktop {

struct Reply {
  bool ok;
  std::string json;  // the value's JSON text, or the error value's JSON text
};

// Called exactly once, from any thread.
using Responder = std::function<void(Reply)>;

// The calling window, as the commands that need it see it.
struct PageHost {
  virtual ~PageHost() = default;
  virtual std::expected<void, std::string> print_page() = 0;
};

struct Call {
  std::string command;
  std::string args_json;
  std::shared_ptr<PageHost> window;
  Responder respond;
};

// Takes the call (starts its task, or runs a synchronous command and answers) and answers
// true; false when the name is no command: the call is left unanswered and the shell answers
// "Command {} not found" itself. Returns at once: never waits for a command task.
bool invoke_handler(Call&& call);

}  // namespace rv::desktop
