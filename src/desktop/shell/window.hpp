#pragma once
// The program's one window: a GTK window holding a WebKitGTK web view that shows the embedded
// front end under the app's own origin, with the command bridge ("rivano") and the dialog
// facility ("rivano_dialog") as script message handlers with reply.
//
// The web view shows nothing but the app's origin: other navigations, new windows and
// permission requests are refused, and messages from any other page are rejected. The page is
// drawn without GPU compositing, and loaded again (with a line in the log) when its process dies.
#include <filesystem>
#include <memory>

#include "desktop/shell/app_config.hpp"

namespace rv::desktop {

struct WindowOptions {
  // Where the web view keeps local storage and its other site data.
  std::filesystem::path web_data_dir;
  // Test build only: let WebKitWebDriver drive this window (never in the shipped program).
  bool automation = false;
};

class MainWindow {
 public:
  // Creates the window and starts loading the entry page. Call on the main thread after
  // gtk_init. Closing the window (the page may refuse through beforeunload) ends the GTK
  // main loop.
  static std::unique_ptr<MainWindow> open(const AppConfig& config, WindowOptions options);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Leaves the minimised state, shows itself and takes the keyboard focus (a second start).
  void bring_forward();

  struct Impl;

 private:
  explicit MainWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace rv::desktop
