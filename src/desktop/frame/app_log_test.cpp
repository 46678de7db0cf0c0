/*
 * Checks the log through the file it leaves on disk and through the two functions that shape its
 * text. Each test gets its own temporary folder and a BootState whose log path lies in a "logs"
 * folder that does not exist yet. The tests write through the public functions, read the lines
 * back, and compare what follows the time, since the time itself changes from run to run and only
 * its shape can be checked.
 */
#include "desktop/frame/app_log.hpp"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "test_support/temp_dir.hpp"

namespace rv::desktop {
namespace {

// A file that cannot be opened gives no lines, so the size checks in the tests also catch a log
// that was never made.
std::vector<std::string> read_lines(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// "%Y-%m-%d %H:%M:%S" and a space, then the message.
std::string message_of(const std::string& line) {
  // Each d stands for one digit and the other characters for themselves: 19 characters of time and
  // the space, 20 in all. The length is checked first, so the loop never reads past a short line.
  const std::string_view shape = "dddd-dd-dd dd:dd:dd ";
  bool matches = line.size() >= shape.size();
  for (std::size_t i = 0; matches && i < shape.size(); ++i) {
    matches = shape[i] == 'd' ? (line[i] >= '0' && line[i] <= '9') : line[i] == shape[i];
  }
  EXPECT_TRUE(matches) << line;
  // EXPECT_TRUE does not stop the test, so a line shorter than the prefix must not reach substr,
  // which would throw.
  return line.size() >= 20 ? line.substr(20) : std::string{};
}

mode_t mode_of(const std::filesystem::path& path) {
  // Zeroed first, so a failed stat gives mode 0, which matches none of the expected modes.
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

// dir is declared before boot because boot's log path is built from it. The boot result is an
// error on purpose: logging needs the path alone and must work after a failed start.
class AppLog : public ::testing::Test {
 protected:
  rv::testing::TempDir dir;
  BootState boot{dir.path() / "logs" / "rivano.log", std::unexpected(app::AppError::internal("x"))};
};

TEST_F(AppLog, AppendsTimedLinesIntoPrivateFiles) {
  append_log_line(boot.log_path, "started v0.1.3");
  append_log_line(boot.log_path, "second");
  auto lines = read_lines(boot.log_path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(message_of(lines[0]), "started v0.1.3");
  EXPECT_EQ(message_of(lines[1]), "second");
  EXPECT_EQ(mode_of(boot.log_path.parent_path()), 0700u);
  EXPECT_EQ(mode_of(boot.log_path), 0600u);

  // A folder removed while the program runs is made again by the next line.
  std::filesystem::remove_all(boot.log_path.parent_path());
  append_log_line(boot.log_path, "again");
  ASSERT_EQ(read_lines(boot.log_path).size(), 1u);
}

TEST_F(AppLog, FailureToLogIsSilent) {
  // The log path's folder is a file: nothing can be written, nothing is reported.
  std::ofstream(dir.path() / "logs") << "not a folder";
  append_log_line(boot.log_path, "lost");
  // A path below a plain file counts as not found, so exists answers false here instead of
  // throwing.
  EXPECT_FALSE(std::filesystem::exists(boot.log_path));
}

TEST_F(AppLog, OnlyInternalCommandErrorsAreLogged) {
  using app::AppError;
  for (auto kind : {app::ErrorKind::Unauthenticated, app::ErrorKind::Locked,
                    app::ErrorKind::Forbidden, app::ErrorKind::NotFound,
                    app::ErrorKind::Conflict, app::ErrorKind::Validation}) {
    log_internal_error(boot, "save_customer", AppError{"no", kind});
  }
  // The file is created by the first line written, so its absence shows that none of these kinds
  // was logged.
  EXPECT_FALSE(std::filesystem::exists(boot.log_path));

  log_internal_error(boot, "post_bill", AppError::internal("database: disk I/O error"));
  auto lines = read_lines(boot.log_path);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(message_of(lines[0]), "post_bill: Internal database: disk I/O error");
}

// The entries' case is the failed start's (see the start-up tests); one long entry keeps its
// head on a character boundary and says how long it was.
TEST_F(AppLog, LongErrorsAreLoggedInBrief) {
  // A short message comes back whole, even with a separator in it.
  EXPECT_EQ(log_excerpt("short; list"), "short; list");
  std::string one_entry = "a";
  // The rupee sign takes three bytes in UTF-8, so the entry is 1 + 3 × 2000 = 6001 bytes, the size
  // the tail must report.
  for (int i = 0; i < 2000; ++i) one_entry += "₹";
  const std::string excerpt = log_excerpt(one_entry);
  const std::string tail = " … (6001 bytes)";
  ASSERT_TRUE(excerpt.starts_with("a₹") && excerpt.ends_with(tail)) << excerpt;
  // The 1 taken off is the leading "a"; what is left must divide into three-byte signs.
  EXPECT_EQ((excerpt.size() - tail.size() - 1) % 3, 0u);  // whole characters only
  EXPECT_LE(excerpt.size() - tail.size(), kLogExcerptMaxBytes);

  log_internal_error(boot, "boot_status", app::AppError::internal(one_entry));
  auto lines = read_lines(boot.log_path);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(message_of(lines[0]), "boot_status: Internal " + excerpt);
}

TEST_F(AppLog, ClientLinesStayOnOneLine) {
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"line feed", "first\nsecond", "ui: first | second"},
      {"carriage return and line feed", "done\r\n", "ui: done | "},
      {"lone carriage return", "a\rfake line", "ui: a | fake line"},
      {"empty", "", "ui: "},
      {"unicode kept", "₹ 10 — ok", "ui: ₹ 10 — ok"},
      {"line and paragraph separators", "a\u2028b\u2029c", "ui: a | b | c"},
      {"next line, vertical tab, form feed", "a\u0085b\vc\fd", "ui: a | b | c | d"},
      {"terminal escape and tab", "\x1b[2Jx\ty", "ui:  [2Jx y"},
      {"delete, a C1 control and NUL", std::string("a\x7f" "b\u009b" "c\0d", 8), "ui: a b c d"},
      {"E2 80 not a separator", "a\u2026b", "ui: a\u2026b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(client_log_message(c.text), c.message);
  }

  // Through the file as well: the LF and the CR LF each become one " | ", and the only newline
  // left is the one that ends the log line.
  client_log(boot, "first\nsecond\r\nthird");
  auto lines = read_lines(boot.log_path);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(message_of(lines[0]), "ui: first | second | third");
}

TEST_F(AppLog, ClientLinesAreCappedOnACharacterBoundary) {
  std::string text = "a";
  for (int i = 0; i < 2000; ++i) text += "₹";  // three bytes each: the cap falls inside one
  const std::string message = client_log_message(text);
  ASSERT_TRUE(message.starts_with("ui: a₹"));
  // Drops the four bytes of "ui: ", which the cap does not count.
  const std::string kept = message.substr(4);
  EXPECT_LE(kept.size(), kClientLogMaxBytes);
  // Moving back to the start of a three-byte character costs at most two bytes, so 3998 to 4000
  // bytes remain.
  EXPECT_GT(kept.size(), kClientLogMaxBytes - 3);
  EXPECT_EQ((kept.size() - 1) % 3, 0u);  // whole characters only
}

}  // namespace
}  // namespace rv::desktop
