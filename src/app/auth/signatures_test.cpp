/*
 * Tests which images are accepted, who may set or read them, and how base64 text and files are
 * taken in. SetUp adds three accounts but signs in two of them; the third serves as somebody
 * else's account. image_of reads the stored image without the access guard, so a test can show
 * that a refused call left the row as it was. Audit counts show which calls got as far as the
 * write.
 */
#include "app/auth/signatures.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "app/auth/auth_test_fixture.hpp"
#include "storage/encoding.hpp"

namespace rv::app {
namespace {

using domain::Role;
using storage::read_user_signature;
using testing::AccountSpec;
using testing::AuthTest;

// The PNG magic over 0x42 filler: enough for is_signature_image, though it is no real picture. The
// bound on size keeps tiny images possible: png(3) is 0x89, 'P', 'N'.
std::vector<std::uint8_t> png(std::size_t size) {
  std::vector<std::uint8_t> bytes(size, 0x42);
  const std::uint8_t magic[] = {0x89, 'P', 'N', 'G'};
  for (std::size_t i = 0; i < 4 && i < size; ++i) bytes[i] = magic[i];
  return bytes;
}

class SignatureTest : public AuthTest {
 protected:
  void SetUp() override {
    // An override replaces the base's SetUp, so it has to be called by hand, and before the
    // accounts are added.
    AuthTest::SetUp();
    admin_ = add_account(AccountSpec("boss").as(Role::Admin).owner());
    cashier_ = add_account(AccountSpec("asha"));
    pharm_ = add_account(AccountSpec("ravi").as(Role::Pharmacist));
    admin_token_ = sign_in("boss");
    cashier_token_ = sign_in("asha");
  }
  // The first star takes the guard out of the result, the second the database out of the guard.
  // The guard is local, so it is gone before the test makes its next call.
  std::optional<std::vector<std::uint8_t>> image_of(const storage::RowId& id) {
    auto db = lock_db(app());
    return *read_user_signature(**db, id);
  }
  std::string write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = dir_->path() / name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // path is handed out.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  storage::RowId admin_, cashier_, pharm_;
  std::string admin_token_, cashier_token_;
};

TEST_F(SignatureTest, ImageSizeAndMagic) {
  const AppError refused = AppError::validation("Signature must be a PNG under 300 KB");
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool accepted;
  };
  // A valid size, with 'N' and 'G' still in place, so the first two bytes alone must get it
  // refused.
  std::vector<std::uint8_t> jpeg = png(100);
  jpeg[0] = 0xFF;
  jpeg[1] = 0xD8;
  const Case cases[] = {
      {"exactly 307200 bytes", png(307'200), true},
      {"307201 bytes", png(307'201), false},
      {"the four magic bytes alone", png(4), true},
      {"three bytes", png(3), false},
      {"a JPEG", jpeg, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = set_user_signature(app(), cashier_token_, cashier_, c.bytes);
    if (c.accepted) {
      ASSERT_TRUE(set) << set.error().message;
      EXPECT_EQ(image_of(cashier_), c.bytes);
      EXPECT_TRUE(stored(cashier_).has_signature);
    } else {
      EXPECT_EQ(set.error(), refused);
    }
  }
  // Two of the five cases are accepted, those of 307200 and 4 bytes. The other three are refused
  // before the transaction starts and leave no entry.
  EXPECT_EQ(audit_count("users.signature"), 2);
}

TEST_F(SignatureTest, WhoMay) {
  EXPECT_EQ(set_user_signature(app(), cashier_token_, pharm_, png(10)).error(),
            AppError::forbidden("You don't have permission to do this"));
  EXPECT_EQ(signature_png_base64(app(), cashier_token_, pharm_).error().kind, ErrorKind::Forbidden);
  EXPECT_TRUE(set_user_signature(app(), admin_token_, pharm_, png(10)));
  auto b64 = signature_png_base64(app(), admin_token_, pharm_);
  ASSERT_TRUE(b64);
  EXPECT_EQ(*b64, storage::base64_encode(png(10)));
  // Nobody's id answers null; a removed account's image is still answered.
  EXPECT_EQ(signature_png_base64(app(), admin_token_, storage::new_row_id()).value(), std::nullopt);
  // Marks the account as removed directly in the table. The row and its image stay, which is what
  // lets the read and the write below give different answers.
  sql("UPDATE users SET deleted_at = 1 WHERE id = ?1", pharm_.text());
  EXPECT_TRUE(signature_png_base64(app(), admin_token_, pharm_).value());
  EXPECT_EQ(set_user_signature(app(), admin_token_, pharm_, std::nullopt).error(),
            AppError::not_found("users not found"));
}

// A clear goes through the same transaction as a new image. A shortcut for "nothing to change"
// would lose the entry counted here.
TEST_F(SignatureTest, ClearingWritesTheAuditEntryEvenWhenNothingWasSet) {
  ASSERT_TRUE(set_user_signature(app(), cashier_token_, cashier_, std::nullopt));
  EXPECT_EQ(audit_count("users.signature"), 1);
  EXPECT_FALSE(image_of(cashier_));
}

TEST_F(SignatureTest, Base64Forms) {
  const auto bytes = png(40);
  const std::string bare = storage::base64_encode(bytes);
  // The prefix stands there twice to exercise the loop in set_signature_from_base64: removed just
  // once, the rest would still begin with "data:" and not decode.
  ASSERT_TRUE(set_signature_from_base64(app(), cashier_token_, cashier_,
                                        "data:image/png;base64,data:image/png;base64," + bare));
  EXPECT_EQ(image_of(cashier_), bytes);
  ASSERT_TRUE(set_signature_from_base64(app(), cashier_token_, cashier_, bare));
  EXPECT_EQ(image_of(cashier_), bytes);
  const AppError damaged = AppError::validation("Signature image is damaged");
  // Three kinds of damage: a line break inside otherwise good text, 11 characters lacking the
  // padding to 12, and characters outside the alphabet.
  for (const std::string& bad : {bare.substr(0, 20) + "\n" + bare.substr(20), std::string("iVBORw0KGgo"),
                                 std::string("not base64!")}) {
    EXPECT_EQ(set_signature_from_base64(app(), cashier_token_, cashier_, bad).error(), damaged);
  }
  // The decoding comes before the session check.
  EXPECT_EQ(set_signature_from_base64(app(), "expired", cashier_, std::string("!!")).error(), damaged);
  ASSERT_TRUE(set_signature_from_base64(app(), cashier_token_, cashier_, std::nullopt));
  EXPECT_FALSE(image_of(cashier_));
}

TEST_F(SignatureTest, FileIsReadOnlyAfterTheGuardAndOnlyBoundedRegularFiles) {
  const std::string good = write_file("sig.png", png(1000));
  // The file exists and holds an acceptable image, so this refusal and the next can come only from
  // the guard.
  EXPECT_EQ(set_signature_from_file(app(), "expired", cashier_, good).error(),
            AppError::unauthenticated("Please sign in"));
  EXPECT_EQ(set_signature_from_file(app(), cashier_token_, pharm_, good).error().kind,
            ErrorKind::Forbidden);
  ASSERT_TRUE(set_signature_from_file(app(), cashier_token_, cashier_, good));
  EXPECT_EQ(image_of(cashier_), png(1000));

  // What follows the colon is the system's own error text, so only the fixed beginning is
  // compared.
  auto missing = set_signature_from_file(app(), cashier_token_, cashier_, (dir_->path() / "nope").string());
  EXPECT_TRUE(missing.error().message.starts_with("Could not read file: ")) << missing.error().message;
  EXPECT_EQ(set_signature_from_file(app(), cashier_token_, cashier_, dir_->path().string()).error().message,
            "Could not read file: Is a directory");

  const std::string fifo = (dir_->path() / "pipe").string();
  // Nothing opens this FIFO for writing, so without O_NONBLOCK the call below would hang the test
  // instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(set_signature_from_file(app(), cashier_token_, cashier_, fifo).error().message,
            "Could not read file: not a regular file");

  // A huge (sparse) file is refused by its size after reading one byte past the limit.
  const std::string huge = (dir_->path() / "huge.png").string();
  // The right magic at the start leaves the size as the only ground for refusal.
  write_file("huge.png", png(8));
  // Extends the file to 8 GiB without writing the data. off_t gives the shift a wide enough type;
  // 8 << 30 overflows a 32-bit int.
  ASSERT_EQ(truncate(huge.c_str(), off_t{8} << 30), 0);
  EXPECT_EQ(set_signature_from_file(app(), cashier_token_, cashier_, huge).error(),
            AppError::validation("Signature must be a PNG under 300 KB"));
  // Still the image from sig.png: the refusals in between have not touched the row.
  EXPECT_EQ(image_of(cashier_), png(1000));

  ASSERT_TRUE(set_signature_from_file(app(), cashier_token_, cashier_, std::nullopt));
  EXPECT_FALSE(image_of(cashier_));
}

}  // namespace
}  // namespace rv::app
