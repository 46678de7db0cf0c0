#pragma once
// The one harness for driving commands in tests. Test code only.
//   AnswerProbe: a call whose responder is a promise and counts its answers (for the frame's
//     own tests, which run serve or run_command directly).
//   CommandClient: calls through the real dispatcher, as the window's bridge does, against an
//     application state on a real encrypted database in a temporary folder (its own, or one
//     a fixture made), installed as the boot state for its lifetime.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "app/base/test_app_state.hpp"
#include "desktop/frame/boot_state.hpp"
#include "desktop/frame/call.hpp"

namespace rv::testing {

class AnswerProbe {
 public:
  // A call whose answers land here; only the first is kept, all are counted.
  desktop::Call call(std::string command, std::string args = "{}") {
    return desktop::Call{std::move(command), std::move(args), nullptr,
                         [state = state_](desktop::Reply reply) {
                           if (state->calls.fetch_add(1) == 0) state->promise.set_value(std::move(reply));
                         }};
  }
  desktop::Reply get(std::chrono::seconds wait = std::chrono::seconds(60)) {
    if (state_->future.wait_for(wait) != std::future_status::ready) throw std::runtime_error("no answer");
    return state_->future.get();
  }
  int answers() const { return state_->calls.load(); }

 private:
  struct State {
    std::promise<desktop::Reply> promise;
    std::future<desktop::Reply> future = promise.get_future();
    std::atomic<int> calls = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

struct CommandReply {
  bool ok = false;
  nlohmann::json value;  // the answer, or the error value ({"code","message"} or a string)

  std::string code() const { return value.is_object() ? value.value("code", "") : ""; }
  std::string message() const {
    return value.is_object() ? value.value("message", "") : value.get<std::string>();
  }
};

class CommandClient {
 public:
  // A fresh application state in data_dir.
  explicit CommandClient(const std::filesystem::path& data_dir)
      : CommandClient(app::testing::make_test_app_state(data_dir), data_dir / "logs" / "rivano.log") {}
  // A state a fixture made.
  CommandClient(std::shared_ptr<app::AppState> app, std::filesystem::path log_path)
      : log_path_(std::move(log_path)), app_(std::move(app)) {
    auto boot = std::make_shared<desktop::BootState>();
    boot->log_path = log_path_;
    boot->boot_result = app_;
    desktop::install_boot_state(boot);
  }
  CommandClient(const CommandClient&) = delete;
  CommandClient& operator=(const CommandClient&) = delete;
  ~CommandClient() { desktop::install_boot_state(nullptr); }

  // The answer exactly as the bridge would pass it on: ok, and the JSON text. A name that is
  // no command answers as the shell does.
  desktop::Reply raw(std::string command, std::string args_json) {
    AnswerProbe probe;
    if (!desktop::invoke_handler(probe.call(command, std::move(args_json)))) {
      return {false, nlohmann::json("Command " + command + " not found").dump()};
    }
    return probe.get();
  }

  // Starts the command and hands back its future answer (for calls sent side by side).
  std::future<CommandReply> send(std::string command, const nlohmann::json& args) {
    return send_text(std::move(command), args.dump());
  }
  // The arguments as raw text (repeated keys, malformed JSON).
  std::future<CommandReply> send_text(std::string command, std::string args_json) {
    auto probe = std::make_shared<AnswerProbe>();
    if (!desktop::invoke_handler(probe->call(command, std::move(args_json)))) {
      std::promise<CommandReply> refused;
      refused.set_value(CommandReply{false, "Command " + command + " not found"});
      return refused.get_future();
    }
    return std::async(std::launch::deferred, [probe] {
      desktop::Reply reply = probe->get();
      return CommandReply{reply.ok, nlohmann::json::parse(reply.json)};
    });
  }

  CommandReply call(std::string command, const nlohmann::json& args = nlohmann::json::object()) {
    return wait(send(std::move(command), args));
  }
  CommandReply call_text(std::string command, std::string args_json) {
    return wait(send_text(std::move(command), std::move(args_json)));
  }

  static CommandReply wait(std::future<CommandReply> future) {
    if (future.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
      throw std::runtime_error("no answer");
    }
    return future.get();
  }

  app::AppState& app() { return *app_; }
  const std::filesystem::path& log_path() const { return log_path_; }

 private:
  std::filesystem::path log_path_;
  std::shared_ptr<app::AppState> app_;
};

}  // namespace rv::testing
