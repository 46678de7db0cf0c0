#include "desktop/shell/relaunch.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace rv::desktop {
namespace {

// The exit status of a child that runs `body` and, should it return, exits with 99.
template <class Body>
int status_of_child(Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(99);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Relaunch, ExecutesTheProgramsOwnFileWithTheGivenArguments) {
  remember_program_file();
  ASSERT_FALSE(program_file().empty());
  EXPECT_TRUE(program_file().is_absolute());
  // This test program again, asked to run a test that does not exist: it starts and ends with 0.
  const int status = status_of_child([] {
    std::string name = "relaunch_test";
    std::string filter = "--gtest_filter=NoSuchSuite.NoSuchTest";
    char* argv[] = {name.data(), filter.data()};
    (void)relaunch_program(program_file(), argv);
  });
  EXPECT_EQ(status, 0);
}

TEST(Relaunch, NoDescriptorOfTheOldImageReachesTheNewOne) {
  const int status = status_of_child([] {
    // Opened the way a library might: without close-on-exec.
    const int fd = ::open("/dev/null", O_RDONLY);
    std::string sh = "sh";
    std::string flag = "-c";
    std::string script = "test ! -e /proc/$$/fd/" + std::to_string(fd);
    char* argv[] = {sh.data(), flag.data(), script.data()};
    (void)relaunch_program("/bin/sh", argv);
  });
  EXPECT_EQ(status, 0);
}

TEST(Relaunch, AFileThatCannotBeExecutedIsReported) {
  const int status = status_of_child([] {
    std::string name = "none";
    char* argv[] = {name.data()};
    const std::string why = relaunch_program("/nonexistent/rivano", argv);
    ::_exit(why.empty() ? 1 : 42);
  });
  EXPECT_EQ(status, 42);
}

}  // namespace
}  // namespace rv::desktop
