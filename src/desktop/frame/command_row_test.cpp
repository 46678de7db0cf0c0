// Every command of the table declares the wire shapes of its arguments and answer, hand-written
// bodies too, so the front end's generated types leave no command untyped.
#include <gtest/gtest.h>

#include "desktop/frame/command_table.hpp"

namespace rv::desktop {
namespace {

TEST(CommandRows, EveryRowHasItsWireShapes) {
  for (const CommandRow& row : command_table()) {
    EXPECT_NE(row.args, nullptr) << row.name;
    EXPECT_NE(row.answer, nullptr) << row.name;
  }
}

}  // namespace
}  // namespace rv::desktop
