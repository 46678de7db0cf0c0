/*
 * Checks the text that crosses the bridge in both directions: posted JSON read into a command name
 * and arguments, and replies wrapped for the page. The functions are called directly, without a
 * web view. The wrapping cases compare whole strings, so a changed key order or an added space in
 * the envelope fails here.
 */
#include "desktop/shell/envelope.hpp"

#include <gtest/gtest.h>

namespace rv::desktop {
namespace {

TEST(Envelope, ReadsTheCommandAndItsArguments) {
  // The page sends token before id, yet id comes back first: args_json is written anew from the
  // parsed arguments and is no slice of the input.
  auto message = parse_command_message(R"({"cmd":"sale_detail","args":{"token":"t","id":"x"}})");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->command, "sale_detail");
  EXPECT_EQ(message->args_json, R"({"id":"x","token":"t"})");

  auto bare = parse_command_message(R"({"cmd":"boot_status"})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->args_json, "{}");
  auto null_args = parse_command_message(R"({"cmd":"me","args":null})");
  ASSERT_TRUE(null_args);
  EXPECT_EQ(null_args->args_json, "{}");
}

TEST(Envelope, RefusesMessagesWithoutACommandName) {
  for (const char* text : {"", "[]", "\"boot_status\"", "{}", R"({"cmd":3})", R"({"cmd":null})"}) {
    EXPECT_FALSE(parse_command_message(text)) << text;
  }
}

TEST(Envelope, ArgumentsNestedTooDeepAreRefusedBeforeAnythingRecurses) {
  auto message = [](int levels, bool objects) {
    std::string args;
    for (int i = 0; i < levels; ++i) args += objects ? R"({"a":)" : "[";
    args += "1";
    for (int i = 0; i < levels; ++i) args += objects ? "}" : "]";
    return R"({"cmd":"me","args":)" + args + "}";
  };
  for (bool objects : {false, true}) {
    SCOPED_TRACE(objects ? "objects" : "arrays");
    EXPECT_TRUE(parse_command_message(message(127, objects)));
    // The limit counts the levels inside args, not the message object around them. A reader that
    // recursed once per level could exhaust the stack at 200,000.
    for (int levels : {128, 200'000}) {
      auto refused = parse_command_message(message(levels, objects));
      ASSERT_FALSE(refused) << levels;
      EXPECT_EQ(refused.error(), "invalid args: recursion limit exceeded");
    }
  }
}

TEST(Envelope, WrapsAnswersWithoutTouchingThem) {
  EXPECT_EQ(reply_envelope({true, R"({"a":1})"}), R"({"ok":true,"value":{"a":1}})");
  EXPECT_EQ(reply_envelope({true, "null"}), R"({"ok":true,"value":null})");
  // A reply without text becomes null, since an empty value after the colon would not be JSON.
  EXPECT_EQ(reply_envelope({true, ""}), R"({"ok":true,"value":null})");
  EXPECT_EQ(reply_envelope({false, R"({"code":"internal","message":"m"})"}),
            R"({"ok":false,"error":{"code":"internal","message":"m"}})");
}

TEST(Envelope, UnknownCommandIsAPlainTextErrorWithTheNameAsSent) {
  // The name's trailing space is kept, hence two spaces before "not".
  EXPECT_EQ(reply_envelope(command_not_found("Login ")),
            R"({"ok":false,"error":"Command Login  not found"})");
  // Quotes and control characters in a name stay valid JSON.
  EXPECT_EQ(command_not_found("a\"b\n").json, R"("Command a\"b\n not found")");
}

}  // namespace
}  // namespace rv::desktop
