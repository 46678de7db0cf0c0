/*
 * Ends the GTK main loop for a quit or a restart and, for a restart, replaces the process image
 * with the program's own file. remember_program_file has to run first, because request_relaunch
 * refuses while that path is empty. A request sets g_relaunch and queues quit_main_loop;
 * relaunch_program runs execv once its caller gets there.
 */
#include "desktop/shell/relaunch.hpp"

#include <gtk/gtk.h>
#include <linux/close_range.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>

namespace rv::desktop {
namespace {

std::filesystem::path g_program_file;
std::atomic<bool> g_relaunch{false};
std::mutex g_parked_mutex;
std::vector<Responder> g_parked;

gboolean quit_main_loop(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

void remember_program_file() {
  std::error_code ec;
  g_program_file = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) g_program_file.clear();
}

const std::filesystem::path& program_file() { return g_program_file; }

std::expected<void, std::string> request_relaunch(Responder parked) {
  if (g_program_file.empty()) return std::unexpected(std::string{"the program's file is unknown"});
  if (::access(g_program_file.c_str(), X_OK) != 0) return std::unexpected(std::strerror(errno));
  {
    std::lock_guard lock(g_parked_mutex);
    g_parked.push_back(std::move(parked));
  }
  // exchange returns the old value, so two requests queue one quit between them; the second still
  // has its answer parked.
  if (!g_relaunch.exchange(true)) g_idle_add(quit_main_loop, nullptr);
  return {};
}

bool relaunch_requested() { return g_relaunch.load(); }

void request_quit() { g_idle_add(quit_main_loop, nullptr); }

std::string relaunch_program(const std::filesystem::path& program, std::span<char* const> argv) {
  // Descriptors opened without O_CLOEXEC by a library must not reach the new image.
  (void)::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  std::vector<char*> args(argv.begin(), argv.end());
  // execv needs a null entry after the last argument.
  args.push_back(nullptr);
  ::execv(program.c_str(), args.data());
  return std::strerror(errno);
}

}  // namespace rv::desktop
