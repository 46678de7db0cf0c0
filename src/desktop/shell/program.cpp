#include "desktop/shell/program.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <variant>

#include <fmt/format.h>

#include "desktop/frame/auto_backup.hpp"
#include "desktop/frame/startup.hpp"
#include "desktop/shell/links.hpp"
#include "desktop/shell/relaunch.hpp"
#include "desktop/shell/single_instance.hpp"
#include "desktop/shell/volumes.hpp"
#include "desktop/shell/window.hpp"
#include "storage/secret_store.hpp"

namespace rv::desktop {
namespace {

int failed_to_start(std::string_view why) {
  fmt::print(stderr, "failed to start: {}\n", why);
  return 1;
}

std::string working_dir() {
  gchar* dir = g_get_current_dir();
  std::string text = dir != nullptr ? dir : "";
  g_free(dir);
  return text;
}

// A polite stop (log-out, kill) ends the loop the normal way, so the socket is removed and the
// exit status is 0.
gboolean on_stop_signal(gpointer) {
  gtk_main_quit();
  return G_SOURCE_CONTINUE;
}

}  // namespace

int run_program(const AppConfig& config, std::span<char* const> args, ProgramOptions options) {
  // The single-instance facility first: a later start hands over before it touches the
  // display, the data folder, the keyring or the database.
  SecondStart start{{args.begin(), args.end()}, working_dir()};
  auto claimed = claim_single_instance(user_runtime_folder(), config.identifier, start);
  if (!claimed) return failed_to_start(claimed.error());
  if (std::holds_alternative<HandedOver>(*claimed)) return 0;
  std::unique_ptr<SingleInstance> instance = std::move(std::get<0>(*claimed));

  g_set_prgname("rivano");
  g_set_application_name(config.product_name.c_str());
  // Start-up (the data folder, keyring, database and migrations) runs beside GTK and the web
  // view's processes, which take longest; commands wait for its outcome.
  StartupOptions startup;
  startup.data_dir = default_data_dir(config.identifier);
  startup.identifier = config.identifier;
  startup.version = config.version_text;
  startup.secrets = storage::make_keyring_secret_store(config.identifier);
  startup.drives = make_desktop_drives();
  const std::filesystem::path data_dir = startup.data_dir;
  begin_boot();
  std::jthread boot_thread([startup = std::move(startup)]() mutable { app_setup(std::move(startup)); });
  // GTK is given no arguments: the program reads none of its own.
  if (!gtk_init_check(nullptr, nullptr)) return failed_to_start("cannot open the display");
  install_default_app_launcher();

  WindowOptions window_options;
  window_options.web_data_dir = data_dir / "webview";
  window_options.automation = options.automation;
  std::unique_ptr<MainWindow> window = MainWindow::open(config, std::move(window_options));
  instance->listen([&window](SecondStart) {
    if (window) window->bring_forward();
  });

  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_stop_signal, nullptr);
  gtk_main();
  // The window is gone by now; the program ends once the exit backup returns.
  if (auto boot = current_boot_state()) run_exit_backup(*boot);
  instance.reset();
  window.reset();
  if (!relaunch_requested()) return 0;
  // The database closes here unless a command still holds it.
  boot_thread.join();
  install_boot_state(nullptr);
  fmt::print(stderr, "failed to restart: {}\n", relaunch_program(program_file(), options.command_line));
  return 1;
}

}  // namespace rv::desktop
