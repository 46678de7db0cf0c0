#pragma once
// One running program per user. The first start holds a lock file and listens on a Unix
// socket; a later start finds the lock taken, hands its arguments and working folder to the
// running one over the socket and ends with status 0.
//
// Both files live in the user's private runtime folder (XDG_RUNTIME_DIR, as GLib names it),
// never in the shared /tmp: there another user could squat the path or hand over to this
// user's window. A runtime folder that another user owns or can write to is refused.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rv::desktop {

// "{identifier}_si.sock" with every "." and "-" of the identifier turned into "_".
std::string single_instance_socket_name(std::string_view identifier);

struct SecondStart {
  std::vector<std::string> args;
  std::string working_dir;
};

class SingleInstance {
 public:
  using OnSecondStart = std::function<void(SecondStart)>;

  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  // Stops listening, removes the socket and frees the lock.
  ~SingleInstance();

  // Starts listening on a background thread. `on_second_start` runs on the thread-default
  // GLib main context of the caller (the GTK main loop), once per later start.
  void listen(OnSecondStart on_second_start);

  const std::filesystem::path& socket_path() const;

  struct State;

 private:
  explicit SingleInstance(std::unique_ptr<State> state);
  friend struct SingleInstanceAccess;
  std::unique_ptr<State> state_;
};

struct HandedOver {};

using InstanceOutcome = std::variant<std::unique_ptr<SingleInstance>, HandedOver>;

// In `folder`: becomes the first instance, or hands `start` over to the running one.
// Errors (an unsafe folder, a socket that cannot be made, a running instance that does not
// answer) are texts for "failed to start: {}".
std::expected<InstanceOutcome, std::string> claim_single_instance(
    const std::filesystem::path& folder, std::string_view identifier, const SecondStart& start);

// The user's runtime folder as GLib names it.
std::filesystem::path user_runtime_folder();

}  // namespace rv::desktop
