/*
 * Runs claims against a temporary folder, with first and later starts in the same process. That
 * works because flock belongs to the open file and each claim opens the lock file anew, so a
 * second claim finds it held as another process would. The tests that claim declare their TempDir
 * first, so the claims are gone before the folder.
 */
#include "desktop/shell/single_instance.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "test_support/temp_dir.hpp"

namespace rv::desktop {
namespace {

constexpr std::string_view kId = "raz.adizide.rarore";

TEST(SingleInstance, SocketNameFromTheIdentifier) {
  EXPECT_EQ(single_instance_socket_name("raz.adizide.rarore"), "raz_adizide_rarore_si.sock");
  EXPECT_EQ(single_instance_socket_name("a-b.c"), "a_b_c_si.sock");
}

// Runs the main context until `done` or about five seconds.
void spin_until(const bool& done) {
  for (int i = 0; i < 500 && !done; ++i) {
    // FALSE keeps each iteration from blocking; 500 sleeps of 10,000 microseconds make the five
    // seconds.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (!done) g_usleep(10'000);
  }
}

TEST(SingleInstance, ALaterStartHandsOverToTheFirst) {
  rv::testing::TempDir dir;
  ::chmod(dir.path().c_str(), 0700);
  auto first = claim_single_instance(dir.path(), kId, {{}, "/"});
  ASSERT_TRUE(first) << first.error();
  auto* primary = std::get_if<std::unique_ptr<SingleInstance>>(&*first);
  ASSERT_NE(primary, nullptr);
  struct stat info{};
  ASSERT_EQ(::stat((*primary)->socket_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u);  // the socket is the user's alone

  bool heard = false;
  SecondStart seen;
  (*primary)->listen([&](SecondStart start) {
    seen = std::move(start);
    heard = true;
  });
  auto second = claim_single_instance(dir.path(), kId, {{"--x", "y"}, "/work"});
  ASSERT_TRUE(second) << second.error();
  EXPECT_TRUE(std::holds_alternative<HandedOver>(*second));
  spin_until(heard);
  ASSERT_TRUE(heard);
  EXPECT_EQ(seen.args, (std::vector<std::string>{"--x", "y"}));
  EXPECT_EQ(seen.working_dir, "/work");

  // Once the first has ended, the next start is first again.
  first->emplace<HandedOver>();
  // emplace destroyed the first SingleInstance, which closed its lock descriptor; without that
  // this claim would hand over again.
  auto third = claim_single_instance(dir.path(), kId, {{}, "/"});
  ASSERT_TRUE(third) << third.error();
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<SingleInstance>>(*third));
}

TEST(SingleInstance, AStaleSocketFileIsReplaced) {
  rv::testing::TempDir dir;
  ::chmod(dir.path().c_str(), 0700);
  // A plain file takes the socket's name and nobody holds the lock, so the claim unlinks it and
  // binds; bind would fail on an existing name.
  std::ofstream(dir.path() / single_instance_socket_name(kId)) << "left by a crash";
  auto first = claim_single_instance(dir.path(), kId, {{}, "/"});
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<SingleInstance>>(*first));
}

TEST(SingleInstance, RefusesAFolderOthersCanWrite) {
  rv::testing::TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  auto claimed = claim_single_instance(dir.path(), kId, {{}, "/"});
  ASSERT_FALSE(claimed);
  EXPECT_NE(claimed.error().find("not a private folder"), std::string::npos);
  // Here lstat fails, as the folder does not exist.
  EXPECT_FALSE(claim_single_instance(dir.path() / "missing", kId, {{}, "/"}));
}

}  // namespace
}  // namespace rv::desktop
