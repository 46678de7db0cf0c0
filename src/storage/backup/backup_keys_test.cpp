/*
 * Exercises the life of a key set: creation, the JSON round trip, opening each wrapping with
 * secrets as people type them, and the errors for malformed input. The opens helper ties these
 * together by comparing an unwrapped key with the stored bmk. The last test covers the AES-GCM
 * layer on its own.
 */
#include "storage/backup/backup_keys.hpp"
#include "storage/digest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace rv::storage {
namespace {

// Small cost: the wrapping logic is the same at any cost.
const Kdf kTestKdf{64, 1, 1};

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Tells a miss from an error: a wrong secret gives an empty optional and returns false quietly,
// while an error also fails the test through EXPECT_TRUE. A hit counts only if the unwrapped key
// equals bmk.
bool opens(const BackupKeys& keys, bool recovery, const std::string& secret) {
  auto key = recovery ? unwrap_backup_master_key(keys.salt_rk, keys.wrapped_rk, secret, keys.kdf)
                      : unwrap_backup_master_key(keys.salt_pw, keys.wrapped_pw, secret, keys.kdf);
  EXPECT_TRUE(key) << (key ? "" : describe_backup_error(key.error()));
  if (!key || !*key) return false;
  return **key == *decode_master_key_hex(keys.bmk);
}

TEST(BackupKeys, MadeKeySetHasTheStoredShapes) {
  auto made = create_backup_keys("shop password", kTestKdf);
  ASSERT_TRUE(made);
  const auto& k = made->keys;
  EXPECT_EQ(k.bmk.size(), 64u);
  EXPECT_EQ(k.salt_pw.size(), 32u);
  EXPECT_EQ(k.wrapped_pw.size(), 80u);
  EXPECT_EQ(k.wrapped_rk.size(), 80u);
  EXPECT_EQ(made->recovery_key.size(), 29u);
  EXPECT_EQ(std::count(made->recovery_key.begin(), made->recovery_key.end(), '-'), 5);
  EXPECT_EQ(read_backup_keys(write_backup_keys(k)), k);
  EXPECT_TRUE(write_backup_keys(k).starts_with("{\"bmk\":\"" + k.bmk + "\",\"kdf\":{\"m_kib\":64,\"t\":1,\"p\":1},\"salt_pw\""));

  // The same password again must share nothing with the first set, since the master key, salts and
  // recovery key are all drawn afresh.
  auto again = create_backup_keys("shop password", kTestKdf);
  ASSERT_TRUE(again);
  EXPECT_NE(again->keys.bmk, k.bmk);
  EXPECT_NE(again->keys.salt_pw, k.salt_pw);
  EXPECT_NE(again->keys.wrapped_pw, k.wrapped_pw);
  EXPECT_NE(again->recovery_key, made->recovery_key);
}

TEST(BackupKeys, WhichTypedSecretsOpenWhichWrapping) {
  auto made = create_backup_keys("Shop Password 1", kTestKdf);
  ASSERT_TRUE(made);
  const auto& k = made->keys;
  std::string rk = made->recovery_key;
  std::string bare = rk;
  bare.erase(std::remove(bare.begin(), bare.end(), '-'), bare.end());
  std::string spaced;
  // Each of the five hyphens becomes three characters, so the 29-character key grows to 39 and
  // must still normalise to the same 24.
  for (char c : rk) spaced += c == '-' ? std::string(" - ") : std::string(1, c);

  // Without hyphens the key is not normalised. In upper case it already equals the normalised form
  // and opens; in lower case it is fed as typed and fails.
  struct Case {
    const char* name;
    bool recovery;
    std::string secret;
    bool opens;
  };
  const Case cases[] = {
      {"password as typed", false, "Shop Password 1", true},
      {"password in other case", false, "shop password 1", false},
      {"password does not open the recovery wrapping", true, "Shop Password 1", false},
      {"recovery key as shown", true, rk, true},
      {"recovery key in lower case", true, lower(rk), true},
      {"recovery key with spaces around hyphens", true, spaced, true},
      {"recovery key without hyphens, upper case", true, bare, true},
      {"recovery key without hyphens, lower case", true, lower(bare), false},
      {"wrong secret", true, "nothing like it", false},
  };
  for (const auto& c : cases) EXPECT_EQ(opens(k, c.recovery, c.secret), c.opens) << c.name;
}

TEST(BackupKeys, NormalisingTypedSecrets) {
  // The cases that come back unchanged each break one condition: length above 23, only letters,
  // digits, spaces and hyphens, or at least one hyphen.
  struct Case {
    const char* typed;
    const char* fed;
  };
  const Case cases[] = {
      {"abcd-efgh-ijkl-mnop-qrst-uvwx", "ABCDEFGHIJKLMNOPQRSTUVWX"},
      {"abcd - efgh-ijkl-mnop-qrst-uvwx", "ABCDEFGHIJKLMNOPQRSTUVWX"},
      {"abcdefghijk-mnopqrstuvw", "abcdefghijk-mnopqrstuvw"},  // 23 bytes: never normalised
      {"long password with_underscore-x", "long password with_underscore-x"},
      {"a long password without hyphen", "a long password without hyphen"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_backup_secret(c.typed), c.fed) << c.typed;
}

TEST(BackupKeys, RefusalsAndTheirErrors) {
  auto made = create_backup_keys("pw", kTestKdf);
  ASSERT_TRUE(made);
  const auto& k = made->keys;

  // Three hex digits cannot form whole bytes, so decoding fails before any key is derived.
  auto odd_salt = unwrap_backup_master_key("abc", k.wrapped_pw, "pw", k.kdf);
  ASSERT_FALSE(odd_salt);
  EXPECT_EQ(describe_backup_error(odd_salt.error()), "not a Orvanta Crest backup file");

  auto bad_base64 = unwrap_backup_master_key(k.salt_pw, "not base64!", "pw", k.kdf);
  ASSERT_FALSE(bad_base64);
  EXPECT_EQ(bad_base64.error().kind, BackupErrorKind::NotBackupFile);

  // This salt is valid hex but only 4 bytes, below Argon2's minimum of 8, so the error comes from
  // hashing and not from decoding.
  auto short_salt = unwrap_backup_master_key("00112233", k.wrapped_pw, "pw", k.kdf);
  ASSERT_FALSE(short_salt);
  EXPECT_TRUE(describe_backup_error(short_salt.error()).starts_with("password hashing: "));

  // Argon2 needs at least one pass, one lane and 8 KiB per lane. With two lanes the minimum is 16,
  // so 15 is just short.
  for (Kdf bad : {Kdf{64, 0, 1}, Kdf{64, 1, 0}, Kdf{15, 1, 2}}) {
    auto wrapped = wrap_master_key("pw", bad, Key32{});
    ASSERT_FALSE(wrapped);
    EXPECT_TRUE(describe_backup_error(wrapped.error()).starts_with("password hashing: "));
  }

  // One text has 63 digits; the other keeps the length of 64 but holds a character that is not
  // hex.
  std::string bmk63 = k.bmk.substr(1);
  std::string bmk_bad = k.bmk;
  bmk_bad[10] = 'g';
  for (const auto& bmk : {bmk63, bmk_bad}) {
    auto key = decode_master_key_hex(bmk);
    ASSERT_FALSE(key);
    EXPECT_EQ(describe_backup_error(key.error()), "backup is not set up yet");
  }
}

TEST(BackupCrypto, SealedBytesOpenOnlyUnchanged) {
  Key32 key{};
  key[0] = 7;
  std::vector<std::uint8_t> plain = {1, 2, 3};
  auto aad = as_bytes("aad");
  auto sealed = seal_aes_gcm(key, plain, aad);
  ASSERT_TRUE(sealed);
  // The 28 extra bytes are GCM's 12-byte nonce and 16-byte tag. An input of 27 bytes, tried below,
  // cannot hold even those.
  EXPECT_EQ(sealed->size(), plain.size() + 28);
  EXPECT_EQ(open_aes_gcm(key, *sealed, aad), plain);

  auto tampered = *sealed;
  tampered[13] ^= 1;
  EXPECT_EQ(open_aes_gcm(key, tampered, aad).error().kind, CryptoErrorKind::Decrypt);
  EXPECT_EQ(open_aes_gcm(key, *sealed, as_bytes("other")).error().kind, CryptoErrorKind::Decrypt);
  EXPECT_EQ(open_aes_gcm(key, std::vector<std::uint8_t>(27), aad).error().kind,
            CryptoErrorKind::Decrypt);
  // AES itself allows 16-byte keys, but this function must refuse them.
  EXPECT_EQ(seal_aes_gcm(std::vector<std::uint8_t>(16), plain, aad).error().kind,
            CryptoErrorKind::BadKey);
}

}  // namespace
}  // namespace rv::storage
