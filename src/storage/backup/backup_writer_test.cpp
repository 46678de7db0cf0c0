/*
 * Runs the backup steps against a migrated database, then reads the files back, restores them and
 * queries the result. The fixture makes the keys and two medicines; write goes through the three
 * steps, and open takes the way back through header, payload and check. A largest_image of 4096
 * forces the copy format, while the default gives the compressed one. Other cases feed in altered
 * payloads, leftovers of a run, a broken key or a bad target, and compare the exact error text or
 * what remains in the folder.
 */
#include "storage/backup/backup_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "storage/backup/backup_copy.hpp"
#include "storage/backup/run_lock.hpp"
#include "storage/backup/restored_database.hpp"
#include "storage/digest.hpp"
#include "storage/encoding.hpp"
#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

namespace fs = std::filesystem;
using testing::MigratedDbTest;

const Kdf kCheapKdf{8, 1, 1};

// A file that cannot be opened reads as an empty string.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_all(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class BackupWriterTest : public MigratedDbTest {
 protected:
  void SetUp() override {
    MigratedDbTest::SetUp();
    auto made = create_backup_keys("backup password 1", kCheapKdf);
    ASSERT_TRUE(made);
    keys_ = made->keys;
    recovery_key_ = made->recovery_key;
    // These two rows are the base of the counts below: 2 in a first backup, 3 after one more
    // insert.
    put("medicines", {{"name", "Paracetamol 500"}, {"name_key", "paracetamol 500"},
                      {"salt", "paracetamol"}, {"gst_rate_bp", 1200}});
    put("medicines", {{"name", "Azithromycin 250"}, {"name_key", "azithromycin 250"},
                      {"gst_rate_bp", 1200}});
  }

  fs::path folder() const { return dir_.path() / "backups"; }

  // The default is 12:30:00 UTC on 15 January 2025. As it is fixed, every write that uses it gets
  // the same file name.
  ManifestFacts facts(std::int64_t created_at = 1736944200000) const {
    return {"0.1.3", "Sree Medicals", 11, created_at};
  }

  // The three steps of a backup run, the lock held throughout.
  BackupOr<BackupResult> write_backup_file(const ManifestFacts& with,
                                           std::uint64_t largest_image = kLargestImageBytes) {
    auto image = take_backup_image(db_, keys_, folder(), largest_image);
    if (!image) return std::unexpected(image.error());
    auto payload = seal_backup_image(std::move(*image), keys_);
    if (!payload) return std::unexpected(payload.error());
    return store_backup_payload(*payload, keys_, folder(), with);
  }

  // A failed write fails the test but lets it go on, with an empty path in the result.
  BackupResult write(std::uint64_t largest_image = kLargestImageBytes) {
    auto written = write_backup_file(facts(), largest_image);
    EXPECT_TRUE(written) << (written ? "" : describe_backup_error(written.error()));
    return written ? *written : BackupResult{};
  }

  Key32 master_key() const { return *decode_master_key_hex(keys_.bmk); }

  // The file read, restored and checked as a restore would.
  BackupOr<RestoredDatabase> open(const fs::path& path) {
    auto contents = read_backup_header(path);
    if (!contents) return std::unexpected(contents.error());
    // Restored into the parent directory, so that its temporary files stay out of the folder whose
    // content the tests check.
    auto restored = restore_backup_payload(contents->manifest.plain_len, contents->manifest.format,
                                           contents->payload, master_key(), dir_.path());
    if (!restored) return std::unexpected(restored.error());
    if (auto checked = check_restored_database(*restored); !checked) {
      // The caller gets only the error and could not discard the database itself.
      discard_restored_database(*restored);
      return std::unexpected(checked.error());
    }
    return restored;
  }

  std::int64_t fts_matches(Db& db, std::string_view query) {
    auto n = db.query_int("SELECT count(*) FROM medicines_fts WHERE medicines_fts MATCH ?1", query);
    EXPECT_TRUE(n) << (n ? "" : describe_storage_error(n.error()));
    return n ? *n : -1;
  }

  BackupKeys keys_;
  std::string recovery_key_;
};

TEST_F(BackupWriterTest, TheCompressedFormatRoundTripsWithItsSearchIndex) {
  const BackupResult result = write();
  EXPECT_TRUE(result.verified);
  EXPECT_EQ(fs::path(result.path).parent_path(), folder());
  EXPECT_EQ(result.size, fs::file_size(result.path));
  EXPECT_FALSE(fs::exists(part_path_for(result.path)));

  const std::string bytes = read_all(result.path);
  // The first line with its line feed takes 7 bytes, so the search from 7 finds the end of the
  // manifest; the payload starts one byte later.
  const std::size_t second_lf = bytes.find('\n', 7);
  EXPECT_EQ(bytes.substr(0, 7), "RVBAK2\n");
  auto contents = read_backup_header(result.path);
  ASSERT_TRUE(contents);
  EXPECT_EQ(contents->manifest.format, 2u);
  EXPECT_EQ(contents->manifest.shop_name, "Sree Medicals");
  EXPECT_EQ(contents->manifest.salt_rk, keys_.salt_rk);
  EXPECT_GT(contents->manifest.plain_len, 0u);
  // The checksum is over the payload as it lies in the file, sealed, so it can be checked without
  // a key.
  EXPECT_EQ(contents->manifest.payload_sha256,
            hex_encode(sha256({as_bytes(std::string_view(bytes).substr(second_lf + 1))})));
  EXPECT_EQ(bytes.find(keys_.bmk), std::string::npos);

  auto restored = open(result.path);
  ASSERT_TRUE(restored) << describe_backup_error(restored.error());
  EXPECT_FALSE(restored->temp_path);
  // Each prefix finds its one medicine, so the index came across with the rows.
  EXPECT_EQ(fts_matches(restored->db, "parac*"), 1);
  EXPECT_EQ(fts_matches(restored->db, "azithro*"), 1);
  // This special insert adds no row: it makes the search index check itself and fails when the
  // index is corrupt.
  EXPECT_TRUE(restored->db.exec("INSERT INTO medicines_fts(medicines_fts) VALUES('integrity-check')"));
  EXPECT_EQ(*restored_schema_version(*restored), kLatestSchemaVersion);
  discard_restored_database(*restored);
}

TEST_F(BackupWriterTest, TheCopyFormatRoundTripsAndLeavesNoTemporaryFiles) {
  // The database is larger than 4096 bytes, so this limit selects format 1.
  const BackupResult result = write(/*largest_image=*/4096);
  auto contents = read_backup_header(result.path);
  ASSERT_TRUE(contents);
  EXPECT_EQ(contents->manifest.format, 1u);
  EXPECT_EQ(contents->manifest.plain_len, 0u);
  EXPECT_EQ(read_all(result.path).substr(0, 7), "RVBAK1\n");

  // The payload is an SQLCipher file under the master key itself.
  const fs::path payload_file = dir_.path() / "payload.db";
  write_all(payload_file, std::string(contents->payload.begin(), contents->payload.end()));
  // Opening the bytes as a database, with no step in between, shows that format 1 neither
  // compresses nor wraps them.
  auto payload_db = open_database(payload_file, master_key());
  ASSERT_TRUE(payload_db);
  EXPECT_EQ(*payload_db->query_int("SELECT count(*) FROM medicines"), 2);
  payload_db->close();

  auto restored = open(result.path);
  ASSERT_TRUE(restored) << describe_backup_error(restored.error());
  ASSERT_TRUE(restored->temp_path);
  // Copied out, because the path is needed after the discard.
  const fs::path temp = *restored->temp_path;
  EXPECT_EQ(fs::path(temp).parent_path(), dir_.path());
  EXPECT_EQ(fts_matches(restored->db, "parac*"), 1);
  discard_restored_database(*restored);
  for (const char* side : {"", "-wal", "-shm"}) EXPECT_FALSE(fs::exists(temp.native() + side)) << side;

  for (const auto& entry : fs::directory_iterator(folder())) {
    EXPECT_EQ(entry.path(), fs::path(result.path)) << "left behind: " << entry.path();
  }
}

// The image is taken apart from the connection: writes made before it is sealed go through
// and stay out of the file, for both formats.
TEST_F(BackupWriterTest, WritesAfterTheImageGoThroughAndStayOutOfTheFile) {
  for (const std::uint64_t largest_image : {kLargestImageBytes, std::uint64_t{4096}}) {
    SCOPED_TRACE(largest_image);
    auto image = take_backup_image(db_, keys_, folder(), largest_image);
    ASSERT_TRUE(image) << describe_backup_error(image.error());
    EXPECT_EQ(image->format(), largest_image == 4096 ? 1u : 2u);
    // Nothing but main and temp may be listed: a scratch file still attached would show up here.
    EXPECT_EQ(*db_.query_int("SELECT count(*) FROM pragma_database_list WHERE name NOT IN ('main', 'temp')"), 0);
    const std::string name = fmt::format("Cetirizine {}", largest_image);
    put("medicines", {{"name", name}, {"name_key", name}, {"gst_rate_bp", 1200}});

    auto payload = seal_backup_image(std::move(*image), keys_);
    ASSERT_TRUE(payload) << describe_backup_error(payload.error());
    auto stored = store_backup_payload(*payload, keys_, folder(), facts());
    ASSERT_TRUE(stored) << describe_backup_error(stored.error());
    auto restored = open(stored->path);
    ASSERT_TRUE(restored) << describe_backup_error(restored.error());
    // Round one has 3 rows live and 2 in the file, round two 4 and 3; the one missing is the row
    // added after the image.
    EXPECT_EQ(*restored->db.query_int("SELECT count(*) FROM medicines"),
              *db_.query_int("SELECT count(*) FROM medicines") - 1);
    discard_restored_database(*restored);
    // Both rounds use the same created_at, so the second file has replaced the first and a single
    // entry is right.
    for (const auto& entry : fs::directory_iterator(folder())) {
      EXPECT_EQ(entry.path(), fs::path(stored->path)) << "left behind: " << entry.path();
    }
  }
}

// An image dropped unsealed (a run that fails after it) leaves no temporary copy behind.
TEST_F(BackupWriterTest, AnUnsealedCopyIsRemovedWithItsImage) {
  {
    auto image = take_backup_image(db_, keys_, folder(), /*largest_image=*/4096);
    ASSERT_TRUE(image);
    // Without this check the empty folder below would also fit an image that never made a file.
    EXPECT_FALSE(fs::is_empty(folder()));
  }
  EXPECT_TRUE(fs::is_empty(folder()));
}

TEST(BackupFormat, OneGibibyteIsTheLastCompressedSize) {
  EXPECT_EQ(backup_format_for(kLargestImageBytes), 2u);
  // The limit itself still counts as fitting; 4096 bytes more do not.
  EXPECT_EQ(backup_format_for(kLargestImageBytes + 4096), 1u);
  EXPECT_EQ(backup_format_for(4096), 2u);
}

TEST(BackupFormat, AnImageSizeIsBelievedOnlyWithinBounds) {
  struct Case {
    const char* name;
    std::uint64_t plain_len;
    std::uint64_t payload_len;
    bool plausible;
  } cases[] = {
      {"exactly 1 GiB", kLargestImageBytes, kLargestImageBytes / 1000, true},
      {"one byte over 1 GiB", kLargestImageBytes + 1, kLargestImageBytes, false},
      {"nothing", 0, 100, false},
      {"deflate's best ratio", 1032 * 100, 100, true},
      {"beyond deflate's best ratio", 1032 * 100 + 1032, 100, false},
  };
  // A payload of 100 bytes can inflate to at most 103,200, as deflate gains no more than about
  // 1032 to 1. The first case has room: a thousandth of 1 GiB times 1032 is above 1 GiB.
  for (const Case& c : cases) EXPECT_EQ(plausible_image_size(c.plain_len, c.payload_len), c.plausible) << c.name;
}

TEST_F(BackupWriterTest, AManifestThatLiesAboutThePayloadIsDamaged) {
  const BackupResult result = write();
  auto contents = read_backup_header(result.path);
  ASSERT_TRUE(contents);
  const Manifest& m = contents->manifest;

  // Answers with the error's text, or an empty string for success, in which case the restored
  // database is discarded at once.
  auto restore_with = [&](std::uint64_t plain_len, std::vector<std::uint8_t> payload) {
    auto restored = restore_backup_payload(plain_len, 2, payload, master_key(), dir_.path());
    if (restored) discard_restored_database(*restored);
    return restored ? std::string() : describe_backup_error(restored.error());
  };
  EXPECT_EQ(restore_with(m.plain_len + 1, contents->payload),
            "backup file is damaged: database: failed to fill whole buffer");
  EXPECT_EQ(restore_with(kLargestImageBytes + 1, contents->payload),
            "backup file is damaged: implausible image size");
  std::vector<std::uint8_t> flipped = contents->payload;
  // One changed bit is enough, since AES-GCM authenticates the whole ciphertext.
  flipped[flipped.size() / 2] ^= 1;
  EXPECT_EQ(restore_with(m.plain_len, flipped), "backup file is damaged: payload does not decrypt");
  // A length 4096 too small is accepted at this step; restore_with does not go on to
  // check_restored_database, as open does.
  EXPECT_EQ(restore_with(m.plain_len - 4096, contents->payload), "");

  // A sealed stream that is not deflate.
  auto sealed = seal_aes_gcm(derive_payload_key(master_key()), std::vector<std::uint8_t>(64, 0xff),
                             as_bytes(kPayloadAad));
  // Sealed with the right key and associated data, so decryption succeeds and the error comes from
  // the inflater.
  EXPECT_EQ(restore_with(4096, *sealed), "backup file is damaged: database: corrupt deflate stream");
  // A deflate stream cut short.
  auto cut = seal_aes_gcm(derive_payload_key(master_key()), std::vector<std::uint8_t>{0x00, 0x10, 0x00},
                          as_bytes(kPayloadAad));
  EXPECT_EQ(restore_with(4096, *cut), "backup file is damaged: database: incomplete deflate stream");
}

// The streamed read-back of a written file answers what the whole-file reader answers.
TEST_F(BackupWriterTest, TheReadBackRefusesWhatTheReaderRefuses) {
  const BackupResult result = write();
  auto contents = read_backup_header(result.path);
  ASSERT_TRUE(contents);
  const Manifest& m = contents->manifest;
  auto verify_with = [&](std::uint64_t plain_len, const std::vector<std::uint8_t>& payload) {
    Manifest lying = m;
    lying.plain_len = plain_len;
    lying.payload_len = payload.size();
    // Length and checksum are made to fit the altered payload; otherwise the cases would stop at
    // the checksum and not reach the fault they are about.
    lying.payload_sha256 = hex_encode(sha256({payload}));
    const fs::path path = dir_.path() / "Rivano-20250101-100000.rvbak";
    EXPECT_TRUE(write_backup_lines(part_path_for(path), lying, kBackupMagic2,
                                   [&](OutFile& out) { return out.write(payload); }, path));
    auto verified = verify_backup_file(path, master_key());
    return verified ? std::string() : describe_backup_error(verified.error());
  };
  std::vector<std::uint8_t> flipped = contents->payload;
  flipped[flipped.size() / 2] ^= 1;
  // Deflate reads the low three bits first: all set, they announce block type 3, which is
  // reserved.
  auto sealed = seal_aes_gcm(derive_payload_key(master_key()), std::vector<std::uint8_t>(64, 0xff),
                             as_bytes(kPayloadAad));
  // A stored block of length 16 is announced, then the stream ends before the length's complement.
  auto cut = seal_aes_gcm(derive_payload_key(master_key()), std::vector<std::uint8_t>{0x00, 0x10, 0x00},
                          as_bytes(kPayloadAad));
  const struct {
    const char* name;
    std::uint64_t plain_len;
    std::vector<std::uint8_t> payload;
    std::string answer;
  } cases[] = {
      {"as written", m.plain_len, contents->payload, ""},
      {"an image longer than the stream", m.plain_len + 1, contents->payload,
       "backup file is damaged: database: failed to fill whole buffer"},
      {"an implausible image", kLargestImageBytes + 1, contents->payload, "backup file is damaged: implausible image size"},
      {"a flipped bit", m.plain_len, flipped, "backup file is damaged: payload does not decrypt"},
      {"not deflate", 4096, *sealed, "backup file is damaged: database: corrupt deflate stream"},
      {"deflate cut short", 4096, *cut, "backup file is damaged: database: incomplete deflate stream"},
      {"too short to be sealed", 10, std::vector<std::uint8_t>(20, 1), "backup file is damaged: payload does not decrypt"},
  };
  // The 20-byte case claims an image of 10 bytes, well within 1032 times its size, so it is
  // decryption that refuses it.
  for (const auto& c : cases) EXPECT_EQ(verify_with(c.plain_len, c.payload), c.answer) << c.name;
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".tqbak-")) << "left behind: " << entry.path();
  }
}

// The backup holds every record of the shop: only its owner reads it, and the plain image
// never lies on the disk in the clear, not even while the file is made.
TEST_F(BackupWriterTest, TheFilesArePrivateAndTheImageIsNeverInTheClear) {
  auto image = take_backup_image(db_, keys_, folder());
  ASSERT_TRUE(image) << describe_backup_error(image.error());
  int scratch_files = 0;
  for (const auto& entry : fs::directory_iterator(folder())) {
    const std::string bytes = read_all(entry.path());
    // An unencrypted SQLite file begins with this text, and the medicine's name would show in its
    // pages.
    EXPECT_EQ(bytes.find("SQLite format 3"), std::string::npos) << entry.path();
    EXPECT_EQ(bytes.find("Azithromycin"), std::string::npos) << entry.path();
    ++scratch_files;
  }
  // Makes sure that the loop looked at the scratch file and did not pass over an empty folder.
  EXPECT_EQ(scratch_files, 1);
  // Assigning an empty image removes the scratch file before the next run.
  image = BackupImage();

  const BackupResult result = write();
  // 0600 for the file and 0700 for its folder; the same must hold for the copy and the folder made
  // for it.
  EXPECT_EQ(fs::status(result.path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);
  const fs::path stick = dir_.path() / "stick" / "Rivano-Backups";
  auto copy = copy_backup_to_folder(result.path, stick, keys_.bmk);
  ASSERT_TRUE(copy) << describe_backup_error(copy.error());
  EXPECT_EQ(fs::status(copy->path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(stick).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(BackupWriterTest, WhatAKilledRunLeftIsClearedWhenTheFolderIsLocked) {
  const BackupResult kept = write();
  const fs::path part = make_part_path(folder() / "Rivano-20250101-100000.rvbak");
  EXPECT_NE(part, make_part_path(folder() / "Rivano-20250101-100000.rvbak")) << "two runs never share a part file";
  const fs::path scratch = make_run_temp_path(folder());
  for (const fs::path& left : {part, folder() / "Rivano-20250101-090000.tqbak.part", scratch,
                               fs::path(scratch.native() + "-journal"), folder() / "notes.txt"}) {
    write_all(left, "left by a killed run");
  }
  {
    // Taking the lock is what clears the folder; notes.txt and the finished backup stay, as
    // neither is a run's temporary file.
    auto lock = lock_backup_folder(folder());
    ASSERT_TRUE(lock) << describe_backup_error(lock.error());
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path().filename());
    // Directory order is unspecified; sorted by bytes, the capital R comes before notes.txt.
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{fs::path(kept.path).filename(), "notes.txt"}));
  }
}

TEST_F(BackupWriterTest, ABrokenMasterKeyStopsBeforeAnythingIsWritten) {
  // 62 hex digits make 31 bytes, while the key has 32.
  keys_.bmk.resize(62);
  auto written = write_backup_file(facts());
  ASSERT_FALSE(written);
  EXPECT_EQ(describe_backup_error(written.error()), "backup is not set up yet");
  // The folder is created before the key is decoded, so it exists here and holds nothing.
  EXPECT_TRUE(fs::is_empty(folder()));
}

TEST_F(BackupWriterTest, TwoBackupsInOneSecondShareTheName) {
  const BackupResult first = write();
  put("medicines", {{"name", "Cetirizine 10"}, {"name_key", "cetirizine 10"}, {"gst_rate_bp", 1200}});
  const BackupResult second = write();
  EXPECT_EQ(first.path, second.path);
  auto restored = open(second.path);
  ASSERT_TRUE(restored);
  // Three medicines, not two, prove that the second file took the place of the first.
  EXPECT_EQ(*restored->db.query_int("SELECT count(*) FROM medicines"), 3);
  discard_restored_database(*restored);
}

TEST_F(BackupWriterTest, AFileWrittenAfterAPasswordChangeCarriesTheNewWrapping) {
  const BackupResult before = write();
  // The master key stays the same and only its wrapping changes, so files already written are not
  // touched and keep opening with the old password.
  auto rewrapped = wrap_master_key("the new password", keys_.kdf, master_key());
  ASSERT_TRUE(rewrapped);
  keys_.salt_pw = rewrapped->salt;
  keys_.wrapped_pw = rewrapped->wrapped;
  // 100 seconds later, so the name differs and the earlier file is still there to compare.
  auto after = write_backup_file(facts(1736944300000));
  ASSERT_TRUE(after);

  auto opens = [](const fs::path& path, std::string_view secret) {
    auto m = read_backup_header(path)->manifest;
    // Two layers: the outer result is taken as a success, the inner one is empty when the secret
    // does not open the wrapping.
    return unwrap_backup_master_key(m.salt_pw, m.wrapped_pw, secret, m.kdf)->has_value();
  };
  EXPECT_TRUE(opens(before.path, "backup password 1"));
  EXPECT_FALSE(opens(before.path, "the new password"));
  EXPECT_TRUE(opens(after->path, "the new password"));
  EXPECT_FALSE(opens(after->path, "backup password 1"));
}

TEST_F(BackupWriterTest, RekeyingReplacesTheTargetAndTakesAnyPath) {
  const BackupResult result = write();
  const std::vector<std::uint8_t> key(32, 0x42);
  // The apostrophe would end a quoted SQL string early if the path were pasted into one unescaped.
  const fs::path target = dir_.path() / "it's staged.db";
  write_all(target, "an earlier staged file");
  auto restored = open(result.path);
  ASSERT_TRUE(restored);
  ASSERT_TRUE(rekey_restored_database(target, *restored, key));
  discard_restored_database(*restored);
  auto staged = open_database(target, key);
  ASSERT_TRUE(staged) << describe_storage_error(staged.error());
  EXPECT_EQ(*staged->query_int("SELECT count(*) FROM medicines"), 2);
  EXPECT_TRUE(check_integrity(*staged));
}

TEST_F(BackupWriterTest, ACopyIsVerifiedWhereItLands) {
  const BackupResult result = write();
  const fs::path stick = dir_.path() / "stick" / "Rivano-Backups";
  auto copy = copy_backup_to_folder(result.path, stick, keys_.bmk);
  ASSERT_TRUE(copy) << describe_backup_error(copy.error());
  EXPECT_EQ(copy->path, (stick / fs::path(result.path).filename()).string());
  EXPECT_EQ(copy->size, result.size);
  EXPECT_EQ(read_all(copy->path), read_all(result.path));

  // A damaged source: the copy does not verify and no file of a backup's name is left.
  std::string bytes = read_all(result.path);
  // Five bytes from the end lies in the payload, so the header still reads and the checksum is
  // what fails.
  bytes[bytes.size() - 5] ^= 1;
  // Named unlike the good copy, so that the check for leftovers cannot meet that one.
  const fs::path broken = dir_.path() / "Rivano-20250101-100000.rvbak";
  write_all(broken, bytes);
  auto failed = copy_backup_to_folder(broken, stick, keys_.bmk);
  ASSERT_FALSE(failed);
  EXPECT_EQ(describe_backup_error(failed.error()), "backup file is damaged: checksum mismatch");
  EXPECT_FALSE(fs::exists(stick / broken.filename()));
  EXPECT_FALSE(fs::exists(part_path_for(stick / broken.filename())));

  // A pendrive whose "Rivano-Backups" is a plain file.
  const fs::path plain = dir_.path() / "plain" / "Rivano-Backups";
  fs::create_directories(plain.parent_path());
  write_all(plain, "not a folder");
  // The folder cannot be made where a file already has its name, which comes back as Io.
  auto refused = copy_backup_to_folder(result.path, plain, keys_.bmk);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, BackupErrorKind::Io);
}

}  // namespace
}  // namespace rv::storage
