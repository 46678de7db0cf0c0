#include "desktop/shell/links.hpp"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/links/whatsapp_link.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::desktop {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// A desktop whose only https handler is a script that writes down the arguments it was given.
// GIO reads these folders once per process, so every test of the process shares one desktop.
class DefaultAppTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path& root = desktop_dir().path();
    const fs::path data = root / "data";
    const fs::path config = root / "config";
    const fs::path handler = root / "handler.sh";
    write_file(handler, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" +
                            (root / "args.tmp").string() + "\"\nmv \"" +
                            (root / "args.tmp").string() + "\" \"" + args_file().string() +
                            "\"\n");
    // It takes more than https: only the program keeps the other addresses from it.
    write_file(data / "applications" / "rv-test-browser.desktop",
               "[Desktop Entry]\nType=Application\nName=Test browser\nExec=/bin/sh " + handler.string() +
                   " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;x-scheme-handler/javascript;"
                   "text/plain;\n");
    write_file(config / "mimeapps.list",
               "[Default Applications]\nx-scheme-handler/https=rv-test-browser.desktop\n"
               "x-scheme-handler/http=rv-test-browser.desktop\nx-scheme-handler/javascript=rv-test-browser.desktop\n"
               "text/plain=rv-test-browser.desktop\n");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DATA_DIRS", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", config.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/rv-test-bus", 1);
  }

  void SetUp() override { fs::remove(args_file()); }

  static rv::testing::TempDir& desktop_dir() {
    static rv::testing::TempDir dir;
    return dir;
  }

  static fs::path args_file() { return desktop_dir().path() / "args.txt"; }

  static std::string wait_for_args() {
    for (int i = 0; i < 100 && !fs::exists(args_file()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(args_file());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(DefaultAppTest, HandsTheLinkOverAsOneArgumentAndLeavesNoChild) {
  const std::string link =
      app::build_whatsapp_link("919876543210", "₹5.00 due; $(touch x) `id` | & *");
  ASSERT_TRUE(app::is_whatsapp_link(link));
  auto launched = launch_default_app(link);
  ASSERT_TRUE(launched.has_value()) << launched.error();
  EXPECT_EQ(wait_for_args(), "1\n" + link + "\n");
  // Nothing of ours is left to reap: the application runs on without us.
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(DefaultAppTest, TheSupportAddressIsOneArgumentUntouchedByAnyShell) {
  const std::string address = "https://support.example/help?a=1&b=$(touch x);c='d' \"e\"|f";
  ASSERT_TRUE(open_web_address(address));
  EXPECT_EQ(wait_for_args(), "1\n" + address + "\n");
  EXPECT_FALSE(fs::exists(desktop_dir().path() / "x"));
}

TEST_F(DefaultAppTest, OnlyHttpsSupportAddressesAreOpened) {
  // While this process adopts its orphans, whatever a launch starts is its child to reap: the
  // refused addresses leave none, an https one leaves the handler.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (const char* refused : {"http://support.example/", "file:///etc/passwd", "/usr/bin/xterm",
                              "javascript:alert(1)", ""}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(open_web_address(refused));
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
  ASSERT_TRUE(open_web_address("https://support.example/"));
  EXPECT_GT(waitpid(-1, nullptr, 0), 0);
  EXPECT_EQ(wait_for_args(), "1\nhttps://support.example/\n");
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
}  // namespace rv::desktop
