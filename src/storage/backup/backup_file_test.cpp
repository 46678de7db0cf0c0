/*
 * Checks the backup file's form on disk: a magic line, a one-line JSON manifest, a line feed, then
 * the raw payload. sample_manifest and valid_file build a good specimen, and the refusal tests
 * mostly damage one spot in it and expect a particular error kind. BackupFileTest owns the temp
 * folder for cases that need a real file; the JSON and name tests work on strings and paths alone.
 */
#include "storage/backup/backup_file.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include "storage/digest.hpp"
#include "storage/encoding.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::storage {
namespace {

namespace fs = std::filesystem;

// The digest and length come from payload, so the manifest matches a file only if those same bytes
// follow it. The wrapped keys can be short plain text because reading a header does not open them.
// The quotes in the shop name force the writer to escape.
Manifest sample_manifest(std::string_view payload) {
  Manifest m;
  m.format = 2;
  m.created_at = 1736964000000;
  m.app_version = "0.1.3";
  m.schema_version = 11;
  m.shop_name = "Sree \"Medicals\"";
  m.payload_sha256 = hex_encode(sha256({as_bytes(payload)}));
  m.payload_len = payload.size();
  m.plain_len = 4096;
  m.kdf = Kdf{8, 1, 1};
  m.salt_pw = "00112233445566778899aabbccddeeff";
  m.wrapped_pw = "pw";
  m.salt_rk = "ffeeddccbbaa99887766554433221100";
  m.wrapped_rk = "rk";
  return m;
}

// The result is dereferenced unchecked, so m must be a manifest the writer accepts.
std::string manifest_text(const Manifest& m) { return *write_manifest_json(m); }

class BackupFileTest : public ::testing::Test {
 protected:
  // Each call overwrites the same file, so a path from an earlier call then shows the new bytes.
  // The temporary stream closes at the end of its statement, which flushes the data before the
  // path is returned.
  fs::path write(std::string_view bytes) {
    fs::path path = dir_.path() / "file.rvbak";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The magic takes 7 bytes, so the manifest starts at offset 7; the broken-file cases below cut
  // and patch by that offset. Nothing follows the payload.
  std::string valid_file(std::string_view payload = "sealed-payload-bytes") {
    return "RVBAK2\n" + manifest_text(sample_manifest(payload)) + "\n" + std::string(payload);
  }
  rv::testing::TempDir dir_;
};

TEST(ManifestJson, WritesTheThirteenKeysInOrderAndReadsThemBack) {
  const Manifest m = sample_manifest("x");
  const std::string text = manifest_text(m);
  EXPECT_EQ(text,
            R"({"format":2,"created_at":1736964000000,"app_version":"0.1.3","schema_version":11,)"
            R"("shop_name":"Sree \"Medicals\"","payload_sha256":)"
            R"("2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881","payload_len":1,)"
            R"("plain_len":4096,"kdf":{"m_kib":8,"t":1,"p":1},"salt_pw":"00112233445566778899aabbccddeeff",)"
            R"("wrapped_pw":"pw","salt_rk":"ffeeddccbbaa99887766554433221100","wrapped_rk":"rk"})");
  // A raw line feed inside the JSON would look like the end of the manifest line in a file.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(*read_manifest_json(text), m);
}

TEST(ManifestJson, RefusesWhatNoWriterMakes) {
  const std::string good = manifest_text(sample_manifest("x"));
  // If `from` is absent, find gives npos and std::string::replace throws, so a stale pattern
  // cannot quietly leave the text unchanged.
  auto replace = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // Unknown keys are ignored but repeated ones are refused, also inside kdf. Numbers must be
  // written as integers: 4096.0 fails although it equals 4096. 4294967296 is one more than a
  // 32-bit format can hold.
  struct Case {
    const char* name;
    std::string text;
    bool readable;
  } cases[] = {
      {"an extra key", replace(R"("format":2,)", R"("format":2,"extra":[1,{"a":2}],)"), true},
      {"without plain_len", replace(R"("plain_len":4096,)", ""), false},
      {"a key twice", replace(R"("format":2,)", R"("format":2,"format":2,)"), false},
      {"a kdf key twice", replace(R"("t":1,)", R"("t":1,"t":1,)"), false},
      {"a fraction", replace(R"("plain_len":4096)", R"("plain_len":4096.0)"), false},
      {"a negative length", replace(R"("payload_len":1)", R"("payload_len":-1)"), false},
      {"format beyond 32 bits", replace(R"("format":2)", R"("format":4294967296)"), false},
      {"a number as text", replace(R"("schema_version":11)", R"("schema_version":"11")"), false},
      {"text after the object", good + " x", false},
      {"white space around", " " + good + " ", true},
      {"an array", "[" + good + "]", false},
  };
  for (const Case& c : cases) {
    auto read = read_manifest_json(c.text);
    EXPECT_EQ(read.has_value(), c.readable) << c.name;
    if (!read) {
      EXPECT_EQ(read.error().kind, BackupErrorKind::NotBackupFile) << c.name;
    }
  }
}

TEST(BackupNames, FollowTheLocalClock) {
  ::setenv("TZ", "Asia/Kolkata", 1);
  ::tzset();
  // 1736944200000 ms is 12:30:00 UTC on 15 January 2025, and India is 5:30 ahead, hence 180000.
  // The next case adds 999 ms, which must be cut off, not rounded up.
  EXPECT_EQ(make_backup_file_name(1736944200000), "Rivano-20250115-180000.rvbak");
  EXPECT_EQ(make_backup_file_name(1736944200999), "Rivano-20250115-180000.rvbak");
  ::unsetenv("TZ");
  ::tzset();
  EXPECT_EQ(part_path_for("/b/Rivano-20250115-180000.rvbak"), fs::path("/b/Rivano-20250115-180000.tqbak.part"));
  const fs::path temp = make_temp_backup_path("/b");
  EXPECT_EQ(temp.parent_path(), fs::path("/b"));
  EXPECT_TRUE(temp.filename().string().starts_with(".rvbak-"));
  EXPECT_EQ(temp.filename().string().size(), std::string(".rvbak-").size() + 12 + 4);
  EXPECT_NE(make_temp_backup_path("/b"), temp);
}

TEST_F(BackupFileTest, ReadsTheManifestAndPayload) {
  auto read = read_backup_header(write(valid_file()));
  ASSERT_TRUE(read) << describe_backup_error(read.error());
  EXPECT_EQ(read->manifest, sample_manifest("sealed-payload-bytes"));
  EXPECT_EQ(std::string(read->payload.begin(), read->payload.end()), "sealed-payload-bytes");
}

TEST_F(BackupFileTest, EachBrokenPartHasItsOwnAnswer) {
  const std::string good = valid_file();
  // Flipping the low bit at payload_at + 3 turns the 'l' of "sealed" into 'm'. The length stays
  // right, so only the digest can notice.
  const std::size_t payload_at = good.size() - std::string("sealed-payload-bytes").size();
  // An empty kind means the file must read. Overwriting byte 10 spoils the "format" key, since the
  // manifest starts at 7. The non-UTF-8 literal is split in two because the 'A' after \xff would
  // otherwise be read as another hex digit.
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<BackupErrorKind> kind;
    const char* text;
  } cases[] = {
      {"magic with CR LF", "RVBAK2\r\n" + good.substr(7), std::nullopt, ""},
      {"magic with a leading space", " " + good, BackupErrorKind::NotBackupFile, "not a Orvanta Crest backup file"},
      {"a byte of the magic changed", "RVBAK3" + good.substr(6), BackupErrorKind::NotBackupFile, "not a Orvanta Crest backup file"},
      {"only the magic", "RVBAK2\n", BackupErrorKind::NotBackupFile, "not a Orvanta Crest backup file"},
      {"magic that is not UTF-8", "RV\xff" "AK2\n" + good.substr(7), BackupErrorKind::Io, "io: stream did not contain valid UTF-8"},
      {"format 1 after RVBAK2", "RVBAK2\n" + manifest_text([] { auto m = sample_manifest("sealed-payload-bytes"); m.format = 1; return m; }()) + "\nsealed-payload-bytes",
       BackupErrorKind::NotBackupFile, "not a Orvanta Crest backup file"},
      {"a byte of the manifest changed", [&] { std::string b = good; b[10] = '!'; return b; }(),
       BackupErrorKind::NotBackupFile, "not a Orvanta Crest backup file"},
      {"a byte of the payload changed", [&] { std::string b = good; b[payload_at + 3] ^= 1; return b; }(),
       BackupErrorKind::Damaged, "backup file is damaged: checksum mismatch"},
      {"one byte appended", good + "x", BackupErrorKind::Damaged, "backup file is damaged: checksum mismatch"},
      {"one byte missing", good.substr(0, good.size() - 1), BackupErrorKind::Damaged, "backup file is damaged: checksum mismatch"},
      {"an upper-case digest", [&] {
         // The digest is compared as text, so the right value in upper case still counts as a
         // mismatch.
         auto m = sample_manifest("sealed-payload-bytes");
         for (char& c : m.payload_sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return "RVBAK2\n" + manifest_text(m) + "\nsealed-payload-bytes";
       }(), BackupErrorKind::Damaged, "backup file is damaged: checksum mismatch"},
      {"no line feed in the first kilobytes", std::string(5000, 'A'), BackupErrorKind::NotBackupFile, "not a Orvanta Crest backup file"},
  };
  for (const Case& c : cases) {
    auto read = read_backup_header(write(c.bytes));
    if (!c.kind) {
      EXPECT_TRUE(read) << c.name;
      continue;
    }
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().kind, *c.kind) << c.name;
    EXPECT_EQ(describe_backup_error(read.error()), c.text) << c.name;
  }
}

TEST_F(BackupFileTest, AMissingFileIsAnIoError) {
  auto read = read_backup_header(dir_.path() / "none.rvbak");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, BackupErrorKind::Io);
  // A folder exists and may even open, yet it must give the same error kind as a missing path.
  auto folder = read_backup_header(dir_.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().kind, BackupErrorKind::Io);
}

}  // namespace
}  // namespace rv::storage
