/*
 * Runs the start-up sequence against real files in a temporary folder, with an in-memory secret
 * store in place of the keyring. Most cases first boot once to create the database, then alter the
 * folder or the key and boot again to see which error comes back and which files are left.
 * Restores are followed by a marker written into the database, which tells the staged copy from
 * the live one. The app_setup cases also read the log and send commands through the installed boot
 * state.
 */
#include "desktop/frame/startup.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <future>

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/base/guards.hpp"
#include "desktop/frame/app_log.hpp"
#include "desktop/frame/call.hpp"
#include "storage/connection.hpp"
#include "storage/meta.hpp"
#include "storage/secret_store_memory.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> read_log_lines(const fs::path& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  // The first 20 characters stand ahead of the message in a log line and change from run to run,
  // so they are cut; a line of 20 characters or fewer is kept whole.
  for (std::string line; std::getline(file, line);) lines.push_back(line.size() > 20 ? line.substr(20) : line);
  return lines;
}

// Sorted because directory_iterator gives its entries in no particular order, and the tests
// compare whole lists.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Startup : public ::testing::Test {
 protected:
  // The boot state is registered process-wide, so it is cleared to keep one test's state from
  // reaching the next.
  void TearDown() override { install_boot_state(nullptr); }

  // Without an argument the fixture's own store is used, so repeated boots in one test find the
  // same key.
  app::AppResult<std::shared_ptr<app::AppState>> boot_now(std::shared_ptr<storage::SecretStore> store = nullptr) {
    return boot(data_dir, std::string(kBundleIdentifier), "0.1.3", store ? store : secrets, app::Kdf{},
                app::make_local_drives());
  }

  // A marker in the meta store tells which database file a start opened.
  static void set_marker(app::AppState& state, std::string_view value) {
    auto db = app::lock_db(state);
    ASSERT_TRUE(storage::meta_set(**db, "test_marker", value));
  }
  static std::optional<std::string> marker(app::AppState& state) {
    // The value() call throws if the read itself failed, while a missing marker comes back as an
    // empty optional.
    auto db = app::lock_db(state);
    return storage::meta_get(**db, "test_marker").value();
  }

  // Leaves a staged restore (a copy of the current database under the live key) whose marker
  // is "staged", while the live database's marker is "live".
  void stage_restore() {
    // The marker is set to "staged" before the export and to "live" after it, so the two files
    // differ in just that value. The state is released on return, before the test boots again.
    auto state = boot_now();
    ASSERT_TRUE(state) << state.error().message;
    set_marker(**state, "staged");
    auto key = secrets->read_secret("tr-pzw-u6");
    ASSERT_TRUE(key && *key);
    {
      // The inner block drops this lock before set_marker calls lock_db again.
      auto db = app::lock_db(**state);
      ASSERT_TRUE(storage::export_encrypted(**db, data_dir / "restore-staged.db", **key));
    }
    set_marker(**state, "live");
  }

  // Must stay ahead of data_dir, whose initialiser uses it; members are initialised in the order
  // of declaration.
  rv::testing::TempDir dir;
  // The "share" folder does not exist yet, so a first boot also has to create a missing parent.
  fs::path data_dir = dir.path() / "share" / "raz.adizide.rarore";
  std::shared_ptr<storage::SecretStore> secrets = storage::make_memory_secret_store("raz.adizide.rarore");
};

TEST_F(Startup, FirstStartMakesEverythingThenReopens) {
  auto first = boot_now();
  ASSERT_TRUE(first) << first.error().message;
  const auto& state = **first;
  EXPECT_EQ(state.data_dir, data_dir);
  EXPECT_EQ(state.identifier, "raz.adizide.rarore");
  EXPECT_EQ(state.app_version, "0.1.3");
  EXPECT_EQ(state.kdf, (app::Kdf{65536, 3, 1}));
  EXPECT_FALSE(state.identity.org_id.empty());
  EXPECT_NE(state.identity.org_id, state.identity.device_id);
  EXPECT_FALSE(state.identity.created_by);
  EXPECT_TRUE(fs::exists(data_dir / "rivano.db"));
  struct stat st {};
  ASSERT_EQ(::stat(data_dir.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  auto key = secrets->read_secret("tr-pzw-u6");
  ASSERT_TRUE(key && *key);
  EXPECT_EQ((*key)->size(), 32u);
  // Copied out because `state` refers into the object that the reset on the next line releases.
  const std::string org = state.identity.org_id;
  first->reset();

  // An existing database: same key, same identity, no copy before migration (nothing to do).
  auto second = boot_now();
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ((*second)->identity.org_id, org);
  // Passes when the pre-migration folder is absent and also when it exists but is empty.
  EXPECT_FALSE(fs::exists(data_dir / "pre-migration") && !fs::is_empty(data_dir / "pre-migration"));
}

TEST_F(Startup, StagedRestoreReplacesTheDatabaseAndKeepsTheOldFiles) {
  stage_restore();
  // The content need not be a valid WAL: the swap moves the file aside before the database is
  // opened.
  std::ofstream(data_dir / "rivano.db-wal") << "old wal";

  auto state = boot_now();
  ASSERT_TRUE(state) << state.error().message;
  EXPECT_EQ(marker(**state), "staged");
  EXPECT_FALSE(fs::exists(data_dir / "restore-staged.db"));
  auto kept = names_in(data_dir / "pre-restore");
  ASSERT_EQ(kept.size(), 1u);
  // Eight digits of date, a dash and six digits of time make 15 characters, with the dash at index
  // 8.
  EXPECT_EQ(kept[0].size(), 15u);  // %Y%m%d-%H%M%S
  EXPECT_EQ(kept[0][8], '-');
  // There is no rivano.db-shm here, because the swap skips live files that do not exist.
  EXPECT_EQ(names_in(data_dir / "pre-restore" / kept[0]),
            (std::vector<std::string>{"rivano.db", "rivano.db-wal"}));
}

TEST_F(Startup, StagedRestoreWithoutAnOldDatabase) {
  stage_restore();
  fs::remove(data_dir / "rivano.db");

  auto state = boot_now();
  ASSERT_TRUE(state) << state.error().message;
  EXPECT_EQ(marker(**state), "staged");
  auto kept = names_in(data_dir / "pre-restore");
  ASSERT_EQ(kept.size(), 1u);
  // The folder is made before the swap looks for live files, so it exists even with nothing to
  // keep.
  EXPECT_TRUE(fs::is_empty(data_dir / "pre-restore" / kept[0]));
}

TEST_F(Startup, FailedSwapIsAnIoErrorAndLeavesTheStagedFile) {
  stage_restore();
  // The swap fails while making its folder, before any file is moved, so both databases must still
  // be in place below.
  std::ofstream(data_dir / "pre-restore") << "a file where the folder goes";

  auto state = boot_now();
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error().kind, app::ErrorKind::Internal);
  EXPECT_TRUE(state.error().message.starts_with("io: ")) << state.error().message;
  EXPECT_TRUE(fs::exists(data_dir / "restore-staged.db"));
  EXPECT_TRUE(fs::exists(data_dir / "rivano.db"));
}

TEST_F(Startup, KeptFilesAreNeverOverwritten) {
  // Two swaps within one second share the pre-restore folder name: the second must not
  // replace what the first kept. Occupy the names of the next few seconds.
  stage_restore();
  std::vector<fs::path> occupied;
  const std::time_t now = std::time(nullptr);
  // Covers the stamps from now to now + 4 seconds; the boot below has to reach its swap within
  // that time to meet an occupied name.
  for (std::time_t t = now; t < now + 5; ++t) {
    std::tm local{};
    ::localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const fs::path folder = data_dir / "pre-restore" / stamp;
    fs::create_directories(folder);
    std::ofstream(folder / "rivano.db") << "kept";
    occupied.push_back(folder / "rivano.db");
  }

  // rivano.db is the first file the swap moves, so the refusal comes before anything has left its
  // place.
  auto refused = boot_now();
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.starts_with("io: ")) << refused.error().message;
  for (const auto& path : occupied) {
    std::ifstream file(path);
    std::string content;
    std::getline(file, content);
    EXPECT_EQ(content, "kept") << path;
  }
  EXPECT_TRUE(fs::exists(data_dir / "restore-staged.db"));
  EXPECT_TRUE(fs::exists(data_dir / "rivano.db"));
}

TEST_F(Startup, NewerSchemaIsRefused) {
  {
    auto state = boot_now();
    ASSERT_TRUE(state);
    auto db = app::lock_db(**state);
    // The row makes the database look as if a build with schema 27 had migrated it, one above the
    // 26 this one knows. The block then ends, releasing the lock and the state before the next
    // boot.
    ASSERT_TRUE((*db)->execute("INSERT INTO schema_migrations (version, name, applied_at) VALUES (?1, ?2, ?3)",
                               27, "future", 0));
  }
  auto refused = boot_now();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            app::AppError::internal("integrity check failed: database schema v27 is newer than this "
                                    "app (v26); install the matching update"));
}

TEST_F(Startup, WrongKeyIsTheBootError) {
  // Creates the database under the fixture's key; the returned state is dropped at once.
  ASSERT_TRUE(boot_now());
  auto other = storage::make_memory_secret_store("raz.adizide.rarore");
  // 32 bytes is the right length, so boot gets past its size check and fails only on opening the
  // database.
  const std::vector<std::uint8_t> wrong(32, 0x11);
  ASSERT_TRUE(other->store_secret("tr-pzw-u6", wrong));
  auto refused = boot_now(std::move(other));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), app::AppError::internal("wrong database key or not a Orvanta Crest database"));
}

TEST_F(Startup, DataFolderThatCannotBeMadeIsTheBootError) {
  // A file named "share" blocks the parent of the data folder, so make_private_dirs fails one
  // level up and boot passes that error on.
  std::ofstream(dir.path() / "share") << "a file";
  auto refused = boot_now();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, app::ErrorKind::Internal);
  // No "io: " prefix here, unlike a failed swap: the two steps turn their errors into an AppError
  // through different functions.
  EXPECT_EQ(refused.error().message, "Not a directory");
}

// Turns the callback-style handler into a plain call that waits for the reply. The promise is
// shared with the callback, so it stays valid for as long as the callback holds it, whichever
// thread replies.
Reply call_command(const std::string& name) {
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  EXPECT_TRUE(invoke_handler(Call{name, "{}", nullptr, [promise](Reply r) { promise->set_value(std::move(r)); }}));
  EXPECT_EQ(future.wait_for(10s), std::future_status::ready);
  return future.get();
}

TEST_F(Startup, SetupLogsAndServesTheBootCommands) {
  // The braces fill StartupOptions in declaration order, with a default Kdf; the drives are left
  // out and take their default, the local ones.
  auto setup = app_setup({data_dir, secrets, std::string(kBundleIdentifier), "0.1.3", {}});
  ASSERT_TRUE(setup->boot_result);
  EXPECT_EQ(current_boot_state(), setup);
  EXPECT_EQ(setup->log_path, data_dir / "logs" / "rivano.log");
  EXPECT_EQ(read_log_lines(setup->log_path), std::vector<std::string>{"started v0.1.3"});

  Reply error = call_command("boot_error");
  EXPECT_TRUE(error.ok);
  EXPECT_EQ(error.json, "null");
  Reply status = call_command("boot_status");
  EXPECT_TRUE(status.ok);
  // The database is new, so setup is still needed and the shop name is empty.
  EXPECT_EQ(status.json, R"({"needs_setup":true,"shop_name":"","app_version":"0.1.3"})");
}

TEST_F(Startup, FailedSetupStillInstallsTheBootState) {
  ASSERT_TRUE(boot_now());
  auto other = storage::make_memory_secret_store("raz.adizide.rarore");
  ASSERT_TRUE(other->store_secret("tr-pzw-u6", std::vector<std::uint8_t>(32, 0x22)));
  auto setup = app_setup({data_dir, std::move(other), std::string(kBundleIdentifier), "0.1.3", {}});
  ASSERT_FALSE(setup->boot_result);
  EXPECT_EQ(read_log_lines(setup->log_path),
            std::vector<std::string>{
                "boot failed: Internal wrong database key or not a Orvanta Crest database"});

  // Asking for the boot error succeeds even after a failed boot: the error is the content of the
  // reply, not its failure.
  Reply error = call_command("boot_error");
  EXPECT_TRUE(error.ok);
  EXPECT_EQ(error.json,
            R"({"code":"internal","message":"wrong database key or not a Orvanta Crest database"})");
  EXPECT_EQ(read_log_lines(setup->log_path).size(), 1u);  // boot_error never logs

  // boot_status needs a booted state, so here it fails with the same JSON and adds one log line of
  // its own.
  Reply status = call_command("boot_status");
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.json, error.json);
  auto lines = read_log_lines(setup->log_path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "boot_status: Internal wrong database key or not a Orvanta Crest database");
}

// A file whose every page fails its check makes an error of megabytes; the window shows it
// whole, the log keeps its first entries and how many more there were.
TEST_F(Startup, LongBootErrorIsShownWholeAndLoggedInBrief) {
  // The state is dropped at once, so the file is closed before pages are appended to it.
  ASSERT_TRUE(boot_now());
  {
    // Pages past the file's own end: the cipher's check reads them, the quick check does not.
    std::ofstream file(data_dir / "rivano.db", std::ios::binary | std::ios::app);
    // 300 pages of 4096 bytes add 1,228,800 bytes, none of which can pass the page check.
    file << std::string(300 * 4096, '\x5a');
  }
  auto setup = app_setup({data_dir, secrets, std::string(kBundleIdentifier), "0.1.3", {}});
  ASSERT_FALSE(setup->boot_result);
  const std::string& message = setup->boot_result.error().message;
  ASSERT_TRUE(message.starts_with("integrity check failed: HMAC verification failed for page ")) << message;
  // One entry for each of the 300 added pages, joined by semicolons, gives 299 of them.
  EXPECT_EQ(std::count(message.begin(), message.end(), ';'), 299);

  auto lines = read_log_lines(setup->log_path);
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines[0];
  // The extra 100 bytes leave room for the "boot failed: Internal " prefix and the closing count.
  EXPECT_LE(line.size(), kLogExcerptMaxBytes + 100);
  EXPECT_TRUE(line.starts_with("boot failed: Internal " + message.substr(0, 200))) << line;
  // The semicolons in the line equal the entries kept: ten entries have nine between them, plus
  // the one before the ellipsis, and the line must then end with "290 more".
  const std::size_t kept = static_cast<std::size_t>(std::count(line.begin(), line.end(), ';'));
  EXPECT_TRUE(line.ends_with(fmt::format("; … and {} more", 300 - kept))) << line;
}

TEST(DataFolder, UserDataDirPlusIdentifier) {
  rv::testing::TempDir home;
  ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
  // The variable was set just above in the running process, so this also shows that it is read at
  // the time of the call.
  EXPECT_EQ(default_data_dir(), home.path() / "raz.adizide.rarore");
  EXPECT_EQ(log_path_for("/d"), fs::path("/d/logs/rivano.log"));
}

}  // namespace
}  // namespace rv::desktop
