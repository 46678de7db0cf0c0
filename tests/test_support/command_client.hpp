#pragma once
// Drives commands through the real dispatcher, as the window's bridge does, against an
// application state on a real encrypted database in a temporary folder. Test code only.
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "app/frame/test_app_state.hpp"
#include "desktop/frame/boot_state.hpp"
#include "desktop/frame/call.hpp"

namespace rv::testing {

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
  explicit CommandClient(const std::filesystem::path& data_dir)
      : log_path_(data_dir / "logs" / "rivano.log") {
    app_ = app::testing::make_test_app_state(data_dir);
    auto boot = std::make_shared<desktop::BootState>();
    boot->log_path = log_path_;
    boot->boot_result = app_;
    desktop::install_boot_state(boot);
  }
  CommandClient(const CommandClient&) = delete;
  CommandClient& operator=(const CommandClient&) = delete;
  ~CommandClient() { desktop::install_boot_state(nullptr); }

  // Starts the command and hands back its future answer (for calls sent side by side).
  std::future<CommandReply> send(std::string command, const nlohmann::json& args) {
    return send_text(std::move(command), args.dump());
  }

  // The arguments as raw text (repeated keys, malformed JSON).
  std::future<CommandReply> send_text(std::string command, std::string args_json) {
    auto promise = std::make_shared<std::promise<CommandReply>>();
    auto future = promise->get_future();
    desktop::Call call{command, std::move(args_json), nullptr, [promise](desktop::Reply reply) {
                         promise->set_value(CommandReply{reply.ok, nlohmann::json::parse(reply.json)});
                       }};
    if (!desktop::invoke_handler(std::move(call))) {
      promise->set_value(CommandReply{false, "Command " + command + " not found"});
    }
    return future;
  }

  CommandReply call(std::string command, const nlohmann::json& args = nlohmann::json::object()) {
    return wait(send(std::move(command), args));
  }
  CommandReply call_text(std::string command, std::string args_json) {
    return wait(send_text(std::move(command), std::move(args_json)));
  }

  static CommandReply wait(std::future<CommandReply> future) {
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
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
