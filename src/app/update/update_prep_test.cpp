/*
 * Exercises the staging and opening of signed updates, with key pairs made on the spot and passed
 * in as the trusted ones. The helpers build an update from the inside out: the installer's digest
 * goes into the manifest, the manifest is signed and encoded, and the signed line is put before
 * the installer. The fixture stages such a text as a signed-in owner, and the tests look at the
 * files, the audit log and the wire answer that result. Opening depends on an earlier staging, so
 * that test stages first and then disturbs the folder. The last test takes the base64url decoder
 * by itself.
 */
#include "app/update/update_prep.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/auth/access.hpp"
#include "app/auth/auth_test_fixture.hpp"
#include "app/update/signed_line.hpp"
#include "storage/digest.hpp"
#include "storage/encoding.hpp"

namespace rv::app {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Turns ordinary base64 into the URL form by dropping the "=" padding and swapping two letters:
// the bytes fb ff give "+/8=", which becomes "-_8".
std::string base64url(std::span<const std::uint8_t> bytes) {
  std::string text = storage::base64_encode(bytes);
  while (!text.empty() && text.back() == '=') text.pop_back();
  for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
  return text;
}

// An Ed25519 key pair made for the test.
struct Signer {
  Signer() {
    EVP_PKEY* made = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                   &EVP_PKEY_CTX_free);
    // The init call must come before keygen, which allocates the key into the raw pointer; the
    // member takes ownership of it just below.
    EVP_PKEY_keygen_init(ctx.get());
    EVP_PKEY_keygen(ctx.get(), &made);
    key.reset(made);
    // An in-out length: it goes in as the room in public_key and comes back as the bytes written.
    std::size_t length = public_key.size();
    EVP_PKEY_get_raw_public_key(key.get(), public_key.data(), &length);
  }
  std::string sign(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 hashes internally, so the digest argument must stay null, and the message has to be
    // signed in one call rather than fed in pieces.
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
    // An Ed25519 signature is 64 bytes long, whatever the length of the message.
    Bytes signature(64);
    std::size_t length = signature.size();
    EVP_DigestSign(ctx.get(), signature.data(), &length, reinterpret_cast<const unsigned char*>(message.data()),
                   message.size());
    return base64url(signature);
  }
  // The deleter is a plain function pointer, so it has to be given here; the type has no default
  // for it.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
  storage::Key32 public_key{};
};

std::string sha256_hex(std::string_view bytes) {
  return storage::hex_encode(storage::sha256({{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}}));
}

// The default name carries a folder, so a staged file called just "app.pkg" shows that the last
// component was taken. A sha passed in replaces the computed one, which allows a correctly signed
// manifest whose digest does not match.
std::string manifest_json(std::string_view installer, std::string_view name = "dist/app.pkg",
                          std::string sha = "") {
  return nlohmann::ordered_json{{"version", "2.4.0"},
                                {"release_date", "2026-12-01"},
                                {"platform", "linux-x86_64"},
                                {"installer_name", name},
                                {"sha256", sha.empty() ? sha256_hex(installer) : sha},
                                {"notes", "Faster counter"}}
      .dump();
}

// "RVUPD1.<payload>.<signature>\n<installer>", signed over prefix, "." and the JSON bytes.
std::string update_file(const Signer& signer, std::string_view manifest, std::string_view installer) {
  const std::string payload = base64url({reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size()});
  return fmt::format("RVUPD1.{}.{}\n{}", payload, signer.sign(fmt::format("RVUPD1.{}", manifest)), installer);
}

Bytes bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each test gets a new fixture object, and with it a new key pair and its own list of trusted
// keys.
class UpdatePrepTest : public testing::AuthTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, since the account, the sign-in and the permission check below
    // all work on its app.
    AuthTest::SetUp();
    add_account(testing::AccountSpec("meera").as(domain::Role::Admin).owner());
    auto actor = require_permission(app(), sign_in("meera"), Permission::SettingsManage);
    ASSERT_TRUE(actor);
    owner_ = *actor;
    trusted_ = {signer_.public_key};
  }
  AppResult<PreparedUpdate> stage(std::string_view file) {
    // The span handed on only views these bytes, so they need a name that lives until the call
    // returns.
    const Bytes bytes = bytes_of(file);
    return stage_update_installer(app(), owner_, bytes, trusted_);
  }
  std::filesystem::path updates() const { return dir_->path() / "updates"; }

  Signer signer_;
  std::vector<storage::Key32> trusted_;
  Actor owner_;
};

TEST_F(UpdatePrepTest, StagesTheInstallerUnderItsLastNameAndAuditsTheVersion) {
  const std::string installer = "#!/bin/sh\necho installing\n";
  auto prepared = stage(update_file(signer_, manifest_json(installer), installer));
  ASSERT_TRUE(prepared) << prepared.error().message;
  EXPECT_EQ(prepared->manifest.version, "2.4.0");
  EXPECT_EQ(prepared->manifest.installer_name, "dist/app.pkg");
  EXPECT_EQ(prepared->installer_path, (updates() / "app.pkg").string());
  EXPECT_EQ(file_text(updates() / "app.pkg"), installer);
  struct stat st {};
  ASSERT_EQ(::stat((updates() / "app.pkg").c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(audit_count("update.prepare"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'update.prepare' AND detail = ?1",
                  R"({"version":"2.4.0"})"),
            1);

  // The answer is an array of the manifest and the path, not an object. The manifest keeps the
  // installer name as it was signed, folder included, while the path ends in the last component
  // alone.
  std::string answer;
  wire::write_result(answer, *prepared);
  EXPECT_EQ(answer, fmt::format(R"([{{"version":"2.4.0","release_date":"2026-12-01","platform":"linux-x86_64",)"
                                R"("installer_name":"dist/app.pkg","sha256":"{}","notes":"Faster counter"}},"{}"])",
                                sha256_hex(installer), prepared->installer_path));

  // The same name again replaces the earlier installer.
  ASSERT_TRUE(stage(update_file(signer_, manifest_json("v2"), "v2")));
  // The first installer had 26 bytes and this one has 2, so an exact match also shows that no tail
  // of the old file is left.
  EXPECT_EQ(file_text(updates() / "app.pkg"), "v2");
  // The temporary sibling has to be gone once it has been renamed over the target.
  EXPECT_FALSE(std::filesystem::exists(updates() / "app.pkg.partial"));
}

// Each case is sound except for the point it names, and carries a signature that fits its own text
// where the signature is not that point. The expected message therefore shows which check refused
// it.
TEST_F(UpdatePrepTest, RefusesWhatIsNotASoundSignedUpdate) {
  const std::string installer = "payload";
  const std::string good = manifest_json(installer);
  // Encoded separately from update_file, so that cases can damage the line around a payload that
  // is itself good.
  const std::string payload = base64url(bytes_of(good));
  const Signer stranger;
  struct Case {
    const char* name;
    std::string file;
    std::string message;
  };
  // The date case can take its offset from good because the same arguments give the same JSON
  // text, and both dates are 10 characters long. 2026-02-30 has the right form but is no calendar
  // day. The upper-case digest names the right bytes, yet counts as a mismatch because the
  // comparison is with lower-case hex.
  const Case cases[] = {
      {"no line end", fmt::format("RVUPD1.{}.{}", payload, signer_.sign("RVUPD1." + good)),
       "The update file is not a valid update"},
      {"a third dot", fmt::format("RVUPD1.{}.{}.x\n{}", payload, signer_.sign("RVUPD1." + good), installer),
       "The update file is not a valid update"},
      {"padding in the payload", fmt::format("RVUPD1.{}==.{}\n{}", payload, signer_.sign("RVUPD1." + good), installer),
       "The update file is not a valid update"},
      {"another prefix", fmt::format("RVUPD2.{}.{}\n{}", payload, signer_.sign("RVUPD2." + good), installer),
       "The update file is not a valid update"},
      {"signed over the base64 text", fmt::format("RVUPD1.{}.{}\n{}", payload, signer_.sign("RVUPD1." + payload), installer),
       "The update file is not signed by Orvanta Crest"},
      {"an untrusted key", update_file(stranger, good, installer), "The update file is not signed by Orvanta Crest"},
      {"a date that is no date", update_file(signer_, manifest_json(installer).replace(good.find("2026-12-01"), 10, "2026-02-30"), installer),
       "The update file is not a valid update"},
      {"upper-case digest", update_file(signer_, manifest_json(installer, "app.pkg", [&] {
                                          std::string up = sha256_hex(installer);
                                          for (char& c : up) c = static_cast<char>(std::toupper(c));
                                          return up;
                                        }()), installer),
       "update file is damaged (checksum mismatch)"},
      {"a changed installer", update_file(signer_, good, "payloaD"), "update file is damaged (checksum mismatch)"},
      {"a name of ..", update_file(signer_, manifest_json(installer, ".."), installer), "update has no installer name"},
      {"an empty name", update_file(signer_, manifest_json(installer, ""), installer), "update has no installer name"},
      {"a name of / and .", update_file(signer_, manifest_json(installer, "/./"), installer), "update has no installer name"},
  };
  for (const Case& c : cases) {
    auto refused = stage(c.file);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error().message, c.message) << c.name;
  }
  // After all the refusals not even the folder exists, so the checks come before the first write.
  EXPECT_FALSE(std::filesystem::exists(updates()));
  EXPECT_EQ(audit_count("update.prepare"), 0);
}

TEST_F(UpdatePrepTest, ReadsALineWithBlanksAndCrLfAndAnEmptyInstaller) {
  const std::string manifest = manifest_json("");
  std::string file = update_file(signer_, manifest, "");
  file.insert(0, "  ");
  // The installer is empty, so the line feed is the file's last character and this insertion turns
  // the ending into CR LF.
  file.insert(file.size() - 1, "\r");
  auto prepared = stage(file);
  ASSERT_TRUE(prepared) << prepared.error().message;
  EXPECT_EQ(file_text(prepared->installer_path), "");

  const std::string installer = "x\r\ny";
  std::string crlf = update_file(signer_, manifest_json(installer), installer);
  // The first line feed ends the signed line, as base64url text holds none. The installer's own CR
  // LF comes later and must be stored unchanged, all 4 bytes of it.
  crlf.insert(crlf.find('\n'), "\r");
  prepared = stage(crlf);
  ASSERT_TRUE(prepared) << prepared.error().message;
  EXPECT_EQ(file_text(prepared->installer_path), installer);
}

TEST_F(UpdatePrepTest, OpensOnlyTheStagedInstallerWhileItIsUnchanged) {
  const std::string installer = "installer bytes";
  auto prepared = stage(update_file(signer_, manifest_json(installer), installer));
  ASSERT_TRUE(prepared);
  const std::string refusal = "Installer must come from a verified update package";
  const auto run = [&](const std::filesystem::path& path) { return installer_to_run(app(), owner_, {path.string()}); };

  auto ok = run(prepared->installer_path);
  ASSERT_TRUE(ok) << ok.error().message;
  // The answer is the resolved path, which can differ from the staged one when the test folder
  // itself is reached through a link.
  EXPECT_EQ(*ok, std::filesystem::canonical(prepared->installer_path));

  // Both copies hold the verified bytes, so the digest cannot be what refuses them: the first has
  // the right name in the wrong folder, the second the right folder and the wrong name. The third
  // path names a file that does not exist.
  std::filesystem::create_directories(dir_->path() / "elsewhere");
  std::ofstream(dir_->path() / "elsewhere" / "app.pkg") << installer;
  std::ofstream(updates() / "other.pkg") << installer;
  for (const auto& path : {updates() / ".." / "elsewhere" / "app.pkg", updates() / "other.pkg", updates() / "gone.pkg"}) {
    auto refused = run(path);
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error().message, refusal) << path;
  }
  // The temporary stream truncates the file and closes it at the end of this statement, so the new
  // bytes are on disk before run hashes them.
  std::ofstream(updates() / "app.pkg") << "swapped in later";
  ASSERT_FALSE(run(prepared->installer_path));
  std::filesystem::remove(updates() / "app.pkg");
  ASSERT_FALSE(run(prepared->installer_path));
}

TEST_F(UpdatePrepTest, AFileThatCannotBeReadIsSaidSo) {
  auto refused = prepare_update(app(), owner_, {(dir_->path() / "no-such.rvupd").string()});
  ASSERT_FALSE(refused);
  // Only the start is compared; the reason after it is left open.
  EXPECT_TRUE(refused.error().message.starts_with("Could not read file: ")) << refused.error().message;
}

// Only a regular file is read, and never more of it than an update can hold: a folder, an
// endless device or a pipe nobody writes to are refused at once.
TEST_F(UpdatePrepTest, OnlyARegularFileIsRead) {
  const std::filesystem::path pipe = dir_->path() / "pipe.rvupd";
  // Opening a pipe for reading normally waits for a writer, so a reader that opened it that way
  // would hang here instead of failing.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::filesystem::path& picked : {dir_->path(), std::filesystem::path("/dev/zero"), pipe}) {
    auto refused = prepare_update(app(), owner_, {picked.string()});
    ASSERT_FALSE(refused) << picked;
    EXPECT_EQ(refused.error(),
              AppError::validation("Could not read file: choose an update file, not a folder or a device"))
        << picked;
  }
  const std::filesystem::path huge = dir_->path() / "huge.rvupd";
  std::ofstream(huge).close();
  // Growing the file by size avoids writing its content. The size is 536,870,913 bytes, one more
  // than the 512 MiB allowed.
  std::filesystem::resize_file(huge, (std::uintmax_t{512} << 20) + 1);
  auto refused = prepare_update(app(), owner_, {huge.string()});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), AppError::validation("Could not read file: it is larger than any update file"));
}

// Three letters carry 18 bits, of which two bytes use 16, so the last two must be zero. "k" is 36
// (100100) and passes; "l" is 37 (100101) and sets a spare bit. A single letter has 6 bits, too
// few for a byte.
TEST(Base64Url, RefusesPaddingForeignLettersAndLooseSpareBits) {
  EXPECT_EQ(base64url_decode("aGk"), (Bytes{'h', 'i'}));
  EXPECT_EQ(base64url_decode("-_8"), (Bytes{0xfb, 0xff}));
  EXPECT_FALSE(base64url_decode("aGk="));
  EXPECT_FALSE(base64url_decode("aGl"));  // spare bits set
  EXPECT_FALSE(base64url_decode("a+k"));
  EXPECT_FALSE(base64url_decode("a"));
}

}  // namespace
}  // namespace rv::app
