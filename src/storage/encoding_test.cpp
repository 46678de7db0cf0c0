/*
 * Checks the encoders against the RFC 4648 vectors, and the base64 and hex decoders against text
 * they must accept or refuse.
 */
#include "storage/encoding.hpp"

#include <gtest/gtest.h>

namespace rv::storage {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Encoding, Rfc4648Vectors) {
  struct Case {
    const char* plain;
    const char* base64;
    const char* base32;
  };
  // Lengths 0 to 6 reach each base64 remainder and each base32 one, padding included.
  const Case cases[] = {
      {"", "", ""},
      {"f", "Zg==", "MY======"},
      {"fo", "Zm8=", "MZXQ===="},
      {"foo", "Zm9v", "MZXW6==="},
      {"foob", "Zm9vYg==", "MZXW6YQ="},
      {"fooba", "Zm9vYmE=", "MZXW6YTB"},
      {"foobar", "Zm9vYmFy", "MZXW6YTBOI======"},
  };
  for (const auto& c : cases) {
    auto plain = bytes_of(c.plain);
    EXPECT_EQ(base64_encode(plain), c.base64) << c.plain;
    EXPECT_EQ(base32_encode(plain), c.base32) << c.plain;
    EXPECT_EQ(base64_decode(c.base64), plain) << c.plain;
  }
}

TEST(Encoding, RefusesNonCanonicalOrMalformedText) {
  // "Zg=", "Zm 9v" and "Zm9v\n" fail on length alone; "Zh==" and "Zm9=" on nonzero pad bits; the
  // others on "=" where a digit must stand.
  for (const char* bad : {"Zg=", "Zh==", "Zm9=", "Z===", "Zm 9v", "Zm9v\n", "====", "Zg==Zg=="}) {
    EXPECT_FALSE(base64_decode(bad)) << bad;
  }
  EXPECT_EQ(hex_decode("00Ff"), (std::vector<std::uint8_t>{0x00, 0xff}));
  EXPECT_FALSE(hex_decode("abc"));
  EXPECT_FALSE(hex_decode("zz"));
  EXPECT_EQ(hex_encode(std::vector<std::uint8_t>{0xab, 0x01}), "ab01");
}

}  // namespace
}  // namespace rv::storage
