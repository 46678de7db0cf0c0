/*
 * Checks automounted_volume against a table of mount points for one user, then with an empty user,
 * and calls the live drive list once.
 */
#include "desktop/shell/volumes.hpp"

#include <gtest/gtest.h>

namespace rv::desktop {
namespace {

TEST(Volumes, OnlyTheUsersAutomountedDrivesCount) {
  struct Case {
    const char* mount;
    const char* name;  // null: not a volume
  } cases[] = {
      {"/media/asha/STICK", "STICK"},
      {"/run/media/asha/My Drive", "My Drive"},
      {"/media/ravi/STICK", nullptr},
      {"/media/asha", nullptr},
      {"/media/asha/.hidden", nullptr},
      {"/media/asha/STICK/inner", nullptr},
      {"/", nullptr},
      {"/home", nullptr},
      {"/mnt/STICK", nullptr},
  };
  for (const Case& c : cases) {
    auto volume = automounted_volume(c.mount, "asha");
    if (!c.name) {
      EXPECT_FALSE(volume) << c.mount;
      continue;
    }
    // ASSERT_TRUE leaves the test on an empty result, so the two reads below have a value; the
    // path must come back unchanged.
    ASSERT_TRUE(volume) << c.mount;
    EXPECT_EQ(volume->name, c.name);
    EXPECT_EQ(volume->path, c.mount);
  }
  EXPECT_FALSE(automounted_volume("/media//STICK", ""));
  // The live list never fails, whatever is mounted here.
  (void)make_desktop_drives()->mounted_volumes();
}

}  // namespace
}  // namespace rv::desktop
