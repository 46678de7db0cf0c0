#include "app/base/app_error_wire.hpp"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace rv::app {
namespace {

// Every error answer, and an answer that holds an error as a value (the boot error), is the
// compact object {code, message}, for each kind and for messages that need escapes or hold
// bytes that are not UTF-8 (each replaced by U+FFFD).
TEST(AppErrorWire, TheRecordIsTheErrorAnswer) {
  const std::string messages[] = {"key store: the key is missing", "say \"no\" \\ twice\nthen\t\x01 stop",
                                  "शुल्क ₹ 12", "file \xff\xfe.rvbak cut \xe0\xa4", ""};
  ASSERT_EQ(wire::WireEnum<ErrorKind>::names.size(), static_cast<std::size_t>(ErrorKind::Internal) + 1);
  for (std::size_t kind = 0; kind < wire::WireEnum<ErrorKind>::names.size(); ++kind) {
    for (const std::string& message : messages) {
      const AppError error{message, static_cast<ErrorKind>(kind)};
      const std::string expected = nlohmann::ordered_json{{"code", kErrorKindCodes[kind]}, {"message", message}}.dump(
          -1, ' ', false, nlohmann::json::error_handler_t::replace);
      std::string written;
      wire::write_result(written, error);
      EXPECT_EQ(written, expected) << kind << " " << message;
      EXPECT_EQ(serialize_app_error(error), expected) << kind << " " << message;
    }
  }
}

}  // namespace
}  // namespace rv::app
