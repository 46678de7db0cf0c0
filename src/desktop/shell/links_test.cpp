#include "desktop/shell/links.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "test_support/temp_dir.hpp"

namespace rv::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A desktop whose default https handler is a script that writes down the arguments it got,
// one a line after their count.
class FakeBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path apps = dir.path() / "data" / "applications";
    fs::create_directories(apps);
    fs::create_directories(dir.path() / "config");
    const fs::path script = dir.path() / "browser.sh";
    std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \""
                          << (dir.path() / "got.tmp").string() << "\"\nmv \""
                          << (dir.path() / "got.tmp").string() << "\" \"" << got.string() << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(apps / "rv-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" << script.string()
        << " %u\nMimeType=x-scheme-handler/https;\n";
    std::ofstream(dir.path() / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=rv-test-browser.desktop\n";
    ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (dir.path() / "none").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (dir.path() / "none").c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
  }

  std::string arguments_received() {
    for (int i = 0; i < 200 && !fs::exists(got); ++i) std::this_thread::sleep_for(25ms);
    std::ifstream file(got);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  rv::testing::TempDir dir;
  fs::path got = dir.path() / "got.txt";
};

TEST_F(FakeBrowser, TheAddressIsOneArgumentUntouchedByAnyShell) {
  const std::string address = "https://support.example/help?a=1&b=$(touch x);c='d' \"e\"|f";
  ASSERT_TRUE(open_web_address(address));
  EXPECT_EQ(arguments_received(), "1\n" + address + "\n");
  EXPECT_FALSE(fs::exists(dir.path() / "x"));
}

TEST_F(FakeBrowser, OnlyHttpsAddressesAreOpened) {
  for (const char* refused : {"http://support.example/", "file:///etc/passwd", "/usr/bin/xterm",
                              "javascript:alert(1)", ""}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(open_web_address(refused));
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(got));
}

}  // namespace
}  // namespace rv::desktop
