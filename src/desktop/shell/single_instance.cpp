/*
 * Lets one holder at a time own a lock file and a Unix socket in the user's runtime folder.
 * claim_single_instance takes the lock and binds the socket, or, when the lock is held, sends its
 * start as JSON through hand_over. The owner calls listen, whose thread runs listen_loop: it
 * accepts one connection at a time, decodes it and passes it to the caller's GLib context. State
 * carries the descriptors, the thread and the stop flag between these steps; the destructor wakes
 * and joins the thread before State goes.
 */
#include "desktop/shell/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fmt/format.h>
#include <glib.h>
#include <nlohmann/json.hpp>

namespace rv::desktop {

// A named home, not the anonymous namespace: SingleInstance::State holds these.
namespace single_instance_files {

// Owns one descriptor: moving leaves -1 in the source, so close runs once per descriptor. The
// declared moves rule out copying.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace single_instance_files

namespace {

using single_instance_files::Fd;

constexpr std::size_t kMaxMessageBytes = 64 * 1024;
constexpr int kReadTimeoutMs = 2000;
// How long a later start keeps knocking while the first one is still setting up its socket.
constexpr auto kHandOverPatience = std::chrono::seconds(5);

std::string errno_text(int error) { return std::strerror(error); }

std::expected<sockaddr_un, std::string> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // sun_path must also hold the ending NUL: with its 108 bytes on Linux, a path of 107 bytes fits
  // and one of 108 is refused.
  if (text.size() >= sizeof(address.sun_path)) {
    return std::unexpected(fmt::format("the instance socket path is too long: {}", text));
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// The folder must be ours and closed to others, or anyone could swap the socket under us.
std::expected<void, std::string> check_private_folder(const std::filesystem::path& folder) {
  struct stat info{};
  if (::lstat(folder.c_str(), &info) != 0) {
    return std::unexpected(
        fmt::format("cannot use the runtime folder {}: {}", folder.string(), errno_text(errno)));
  }
  // 022 is the write bit of group and others: 0755 & 022 is 0 and passes, 0777 & 022 is 022 and is
  // refused. Since lstat does not follow links, a symbolic link to a folder fails S_ISDIR.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 022) != 0) {
    return std::unexpected(fmt::format(
        "the runtime folder {} is not a private folder of this user", folder.string()));
  }
  return {};
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // send may take only part of the data, so the loop drops what went and goes on. MSG_NOSIGNAL
    // turns a closed peer into an error where SIGPIPE would end the process.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads until the peer closes, the limit or the time-out; what came is returned.
std::string read_some(int fd, int timeout_ms) {
  std::string data;
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The size is tested before each recv of up to 4096 bytes, so the result can pass 65536 by at
  // most 4095. The deadline is for the whole read: poll gets only the time left, and a peer
  // sending single bytes cannot stretch it.
  while (data.size() < kMaxMessageBytes) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  return data;
}

// Fields are read in order, so a message with args but no cwd keeps its args and leaves
// working_dir empty. Broken JSON gives two empty fields.
SecondStart decode_start(std::string_view data) {
  SecondStart start;
  try {
    const auto json = nlohmann::json::parse(data);
    start.args = json.at("args").get<std::vector<std::string>>();
    start.working_dir = json.at("cwd").get<std::string>();
  } catch (const nlohmann::json::exception&) {
    // The arguments are ignored anyway; a start we could not read is still a start.
  }
  return start;
}

std::expected<void, std::string> hand_over(const std::filesystem::path& socket_path,
                                           const SecondStart& start) {
  auto address = socket_address(socket_path);
  if (!address) return std::unexpected(address.error());
  // replace puts U+FFFD in for invalid UTF-8; an argument with such bytes would otherwise make
  // dump throw.
  const std::string message =
      nlohmann::json{{"args", start.args}, {"cwd", start.working_dir}}.dump(
          -1, ' ', false, nlohmann::json::error_handler_t::replace);
  const auto give_up = std::chrono::steady_clock::now() + kHandOverPatience;
  int last_error = 0;
  while (true) {
    // Each try gets a fresh socket, 50 ms after the last one failed. The first instance takes its
    // lock before it binds, so connect can fail for a moment although that instance is alive.
    Fd fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (!fd) return std::unexpected(fmt::format("cannot make a socket: {}", errno_text(errno)));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
      if (!write_all(fd.get(), message)) {
        return std::unexpected(std::string{"the running instance closed the connection"});
      }
      ::shutdown(fd.get(), SHUT_WR);
      // Wait for the running instance to close: then it has taken the start.
      read_some(fd.get(), kReadTimeoutMs);
      return {};
    }
    last_error = errno;
    if (std::chrono::steady_clock::now() >= give_up) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::unexpected(fmt::format("another instance is running but does not answer: {}",
                                     errno_text(last_error)));
}

}  // namespace

struct SingleInstance::State {
  std::filesystem::path socket_path;
  Fd lock_fd;
  Fd listen_fd;
  Fd wake_read;
  Fd wake_write;
  std::thread listener;
  std::atomic<bool> stopping{false};
};

struct SingleInstanceAccess {
  static std::unique_ptr<SingleInstance> make(std::unique_ptr<SingleInstance::State> state) {
    return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(state)));
  }
};

namespace {

// One delivery on the heap, freed by free_start when GLib is done with it. The shared callback
// stays valid even if the listener thread has ended by then.
struct PendingStart {
  std::shared_ptr<SingleInstance::OnSecondStart> callback;
  SecondStart start;
};

gboolean deliver_start(gpointer data) {
  auto* pending = static_cast<PendingStart*>(data);
  (*pending->callback)(std::move(pending->start));
  return G_SOURCE_REMOVE;
}

void free_start(gpointer data) { delete static_cast<PendingStart*>(data); }

void listen_loop(SingleInstance::State* state,
                 std::shared_ptr<SingleInstance::OnSecondStart> callback, GMainContext* context) {
  while (!state->stopping.load()) {
    pollfd fds[2] = {{state->listen_fd.get(), POLLIN, 0}, {state->wake_read.get(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Tested before the socket, so a stop wins over a start that is waiting to be accepted.
    if (fds[1].revents != 0) break;
    if ((fds[0].revents & POLLIN) == 0) continue;
    Fd client{::accept4(state->listen_fd.get(), nullptr, nullptr, SOCK_CLOEXEC)};
    if (!client) continue;
    auto* pending = new PendingStart{callback, decode_start(read_some(client.get(), kReadTimeoutMs))};
    // Closing tells the waiting hand_over that its start was taken. It comes before the callback
    // is queued, so the later start need not wait for the main loop.
    client.reset();
    g_main_context_invoke_full(context, G_PRIORITY_DEFAULT, deliver_start, pending, free_start);
  }
  g_main_context_unref(context);
}

}  // namespace

SingleInstance::SingleInstance(std::unique_ptr<State> state) : state_(std::move(state)) {}

SingleInstance::~SingleInstance() {
  // The order matters: stop flag, wake-up byte, join. The join can take up to the 2000 ms read
  // time-out while a client is being read. The socket is unlinked while lock_fd is still open, so
  // it cannot be the socket of a next owner.
  if (state_->listener.joinable()) {
    state_->stopping.store(true);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(state_->wake_write.get(), &byte, 1);
    state_->listener.join();
  }
  ::unlink(state_->socket_path.c_str());
}

void SingleInstance::listen(OnSecondStart on_second_start) {
  // A second call changes nothing: the first callback stays, and assigning over a running
  // std::thread would end the program.
  if (state_->listener.joinable()) return;
  auto callback = std::make_shared<OnSecondStart>(std::move(on_second_start));
  GMainContext* context = g_main_context_ref_thread_default();
  state_->listener = std::thread(listen_loop, state_.get(), std::move(callback), context);
}

const std::filesystem::path& SingleInstance::socket_path() const { return state_->socket_path; }

std::string single_instance_socket_name(std::string_view identifier) {
  std::string name{identifier};
  for (char& c : name) {
    if (c == '.' || c == '-') c = '_';
  }
  return name + "_si.sock";
}

std::filesystem::path user_runtime_folder() { return g_get_user_runtime_dir(); }

std::expected<InstanceOutcome, std::string> claim_single_instance(
    const std::filesystem::path& folder, std::string_view identifier, const SecondStart& start) {
  if (auto ok = check_private_folder(folder); !ok) return std::unexpected(ok.error());
  auto state = std::make_unique<SingleInstance::State>();
  state->socket_path = folder / single_instance_socket_name(identifier);
  const std::filesystem::path lock_path = state->socket_path.string() + ".lock";

  // The destructor leaves this file on disk: deleting it would let one start lock the old file
  // while another creates and locks a new one. O_NOFOLLOW refuses a symbolic link at this name.
  state->lock_fd = Fd{::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)};
  if (!state->lock_fd) {
    return std::unexpected(
        fmt::format("cannot open {}: {}", lock_path.string(), errno_text(errno)));
  }
  // The lock, not the socket, decides who is first: two starts at the same moment cannot
  // both take it, and a socket left by a crashed run is simply replaced.
  if (::flock(state->lock_fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      return std::unexpected(fmt::format("cannot lock {}: {}", lock_path.string(), errno_text(errno)));
    }
    if (auto handed = hand_over(state->socket_path, start); !handed) {
      return std::unexpected(handed.error());
    }
    return HandedOver{};
  }

  auto address = socket_address(state->socket_path);
  if (!address) return std::unexpected(address.error());
  ::unlink(state->socket_path.c_str());
  state->listen_fd = Fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  if (!state->listen_fd) {
    return std::unexpected(fmt::format("cannot make a socket: {}", errno_text(errno)));
  }
  // With the mask at 077, bind creates the socket without any right for group or others. The mask
  // belongs to the whole process, so it is put back at once.
  const mode_t old_mask = ::umask(077);
  const int bound =
      ::bind(state->listen_fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  const int bind_error = errno;
  ::umask(old_mask);
  if (bound != 0 || ::listen(state->listen_fd.get(), 8) != 0) {
    return std::unexpected(fmt::format("cannot listen on {}: {}", state->socket_path.string(),
                                       errno_text(bound != 0 ? bind_error : errno)));
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    return std::unexpected(fmt::format("cannot make a pipe: {}", errno_text(errno)));
  }
  state->wake_read = Fd{wake[0]};
  state->wake_write = Fd{wake[1]};
  return SingleInstanceAccess::make(std::move(state));
}

}  // namespace rv::desktop
