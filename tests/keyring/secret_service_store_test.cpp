// The secret store against a real Secret Service: a private D-Bus session bus and a
// gnome-keyring-daemon with a known password, both started and stopped by this test, so it
// runs the same on a desktop, in CI and as root without touching anyone's real keyring.
#include <fcntl.h>
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "storage/secret_store.hpp"
#include "test_support/temp_dir.hpp"

// Both daemons are started with this environment, so what SetUpTestSuite sets with setenv reaches
// a child only if it is set before that child's spawn: the folders before the bus, the bus address
// before the keyring.
extern char** environ;

namespace rv::storage {
namespace {

constexpr std::string_view kService = "raz.adizide.rarore.keyring-test";
// Sent to the daemon's stdin without a newline; closing the pipe is what ends it.
constexpr std::string_view kPassword = "keyring-test-password";

// A child process with optional pipes on its stdin and stdout.
struct Child {
  // -1 marks a child that never started or was already stopped. stop() signals only a pid above 0,
  // because kill(-1) would reach every process the user may signal.
  pid_t pid = -1;
  int stdin_fd = -1;
  int stdout_fd = -1;
};

Child spawn(const std::vector<std::string>& argv) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // The child must drop its copy of the write end, or it would hold its own stdin open and never
  // see the end of input.
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> args;
  // The pointers borrow from argv, which outlives the spawn call; the null after them ends the
  // list.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Child child;
  if (posix_spawnp(&child.pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    child.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy of the child's ends closed, read_line meets end of file if the child
  // exits without printing, instead of blocking for good.
  close(in[0]);
  close(out[1]);
  child.stdin_fd = in[1];
  child.stdout_fd = out[0];
  return child;
}

// Closes the pipes, asks the process to end and waits for it so that no zombie stays. The reset
// makes a second call do nothing, and a half-filled Child is accepted too.
void stop(Child& child) {
  if (child.stdin_fd >= 0) close(child.stdin_fd);
  if (child.stdout_fd >= 0) close(child.stdout_fd);
  if (child.pid > 0) {
    kill(child.pid, SIGTERM);
    int status = 0;
    waitpid(child.pid, &status, 0);
  }
  child = {};
}

// Reads byte by byte so that nothing after the newline is consumed. End of file or an error ends
// the line as well, so a writer that closes without printing gives an empty string.
std::string read_line(int fd) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

// Asks the bus itself, which does not start the service. A failed call or one over its 1000 ms
// limit counts as "no owner", so the caller's loop simply tries again.
bool name_has_owner(GDBusConnection* bus, const char* name) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      1000, nullptr, &error);
  if (!reply) {
    g_clear_error(&error);
    return false;
  }
  // GVariant writes a gboolean, which is an int; a C++ bool here would be overrun.
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

// The tests share one bus and one keyring, so stored items outlive the test that made them. The
// test that locks the keyring comes last and does not unlock it; a test added after it would start
// with a locked keyring.
class SecretServiceStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new testing::TempDir();
    const auto runtime = home_->path() / "run";
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    setenv("HOME", home_->path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home_->path() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_->path() / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("DISPLAY");  // no prompt window may appear and wait for a person
    unsetenv("WAYLAND_DISPLAY");

    // --nofork keeps the bus under the pid that stop() signals, and the address goes to descriptor
    // 1, the pipe read below.
    bus_ = spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                  "--address=unix:path=" + (runtime / "bus").string()});
    ASSERT_GT(bus_.pid, 0) << "dbus-daemon could not be started";
    const std::string address = read_line(bus_.stdout_fd);
    ASSERT_FALSE(address.empty()) << "dbus-daemon printed no address";
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

    keyring_ = spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"});
    ASSERT_GT(keyring_.pid, 0) << "gnome-keyring-daemon could not be started";
    const std::string password(kPassword);
    ASSERT_EQ(write(keyring_.stdin_fd, password.data(), password.size()),
              static_cast<ssize_t>(password.size()));
    // --unlock reads the password up to end of input, so the pipe has to close here. The -1 keeps
    // stop() from closing a descriptor number that may have been reused since.
    close(keyring_.stdin_fd);
    keyring_.stdin_fd = -1;

    GError* error = nullptr;
    // GLib finds the session bus through DBUS_SESSION_BUS_ADDRESS, so this must come after the
    // setenv above.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    ASSERT_TRUE(bus) << (error ? error->message : "no session bus");
    bool ready = false;
    // 200 tries with 50 ms between them allow about 10 seconds, plus the time of the calls.
    for (int i = 0; i < 200 && !ready; ++i) {
      ready = name_has_owner(bus, "org.freedesktop.secrets");
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    g_object_unref(bus);
    ASSERT_TRUE(ready) << "the keyring did not appear on the session bus";
  }

  static void TearDownTestSuite() {
    // The keyring goes before the bus it is connected to, and the folder last, since both
    // processes keep files in it.
    stop(keyring_);
    stop(bus_);
    delete home_;
    home_ = nullptr;
  }

  // Each call builds a new store and keychain, standing for a new program start: what an earlier
  // store object held in memory cannot answer.
  static std::unique_ptr<SecretStore> start() {
    return std::make_unique<KeychainSecretStore>(std::string(kService),
                                                 make_secret_service_keychain());
  }

  static inline testing::TempDir* home_ = nullptr;
  static inline Child bus_;
  static inline Child keyring_;
};

TEST_F(SecretServiceStoreTest, DatabaseKeyIsMadeOnceAndKeptInOneItem) {
  testing::TempDir data;
  auto key = load_database_key(*start(), data.path());
  ASSERT_TRUE(key) << describe_crypto_error(key.error());
  ASSERT_EQ(key->size(), 32u);

  // Reads past the store, straight from the keychain, to see the stored text itself. The outer
  // result tells of an error, the inner one whether the item exists.
  auto item = make_secret_service_keychain()->get(kService, kSecretsAccount);
  ASSERT_TRUE(item && *item) << (item ? "no item" : item.error().message);
  EXPECT_EQ(std::string((*item)->begin(), (*item)->end()), format_secret_line(kDatabaseKeyName, *key));

  // The next start, now with a database on disk, reads the same key.
  std::ofstream(data.path() / "rivano.db") << "x";
  auto again = load_database_key(*start(), data.path());
  ASSERT_TRUE(again) << describe_crypto_error(again.error());
  EXPECT_EQ(*again, *key);

  // Other secrets join the same item, sorted by name.
  auto store = start();
  // The byte 0xAB must come back as the line "a-first=ab", placed before the key's line.
  ASSERT_TRUE(store->store_secret("a-first", SecretBytes{0xAB}));
  auto both = make_secret_service_keychain()->get(kService, kSecretsAccount);
  ASSERT_TRUE(both && *both);
  EXPECT_EQ(std::string((*both)->begin(), (*both)->end()),
            "a-first=ab\n" + format_secret_line(kDatabaseKeyName, *key));
}

// Here the secret is an item holding 32 raw bytes under its own account name, not a line in the
// shared item. The separate service name keeps the first test's item out of the lookup.
TEST_F(SecretServiceStoreTest, ItemOfItsOwnIsReadAndAMissingOneIsAbsent) {
  const std::string service = std::string(kService) + ".own";
  const SecretBytes raw(32, 0x5A);
  // DONT_MATCH_NAME makes lookups go by the attributes alone; the null entry ends their list.
  static const SecretSchema schema = {
      "raz.adizide.rarore.KeychainItem", SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  // The length is passed because raw bytes carry no terminator.
  SecretValue* value = secret_value_new(reinterpret_cast<const gchar*>(raw.data()),
                                        static_cast<gssize>(raw.size()), "application/octet-stream");
  GError* error = nullptr;
  ASSERT_TRUE(secret_password_store_binary_sync(&schema, SECRET_COLLECTION_DEFAULT, "own item",
                                                value, nullptr, &error, "service", service.c_str(),
                                                "account", std::string(kDatabaseKeyName).c_str(),
                                                nullptr))
      << (error ? error->message : "");
  secret_value_unref(value);

  KeychainSecretStore store(service, make_secret_service_keychain());
  auto key = store.get_secret(kDatabaseKeyName);
  ASSERT_TRUE(key) << describe_crypto_error(key.error());
  EXPECT_EQ(*key, raw);
  // Absence is a successful result holding nothing, distinct from a failed read.
  auto missing = store.read_secret("never-stored");
  ASSERT_TRUE(missing) << describe_crypto_error(missing.error());
  EXPECT_FALSE(*missing);
}

// A locked keyring hides the key of an existing database: start-up must fail with a key-store
// error instead of making a new key that would replace the real one.
TEST_F(SecretServiceStoreTest, LockedKeyringWithAnExistingDatabaseIsAnError) {
  testing::TempDir data;
  // Puts a key in the keyring while it is still unlocked, so that the later failure can only come
  // from the lock.
  ASSERT_TRUE(load_database_key(*start(), data.path()));
  std::ofstream(data.path() / "rivano.db") << "x";

  GError* error = nullptr;
  SecretService* service =
      secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
  ASSERT_TRUE(service) << (error ? error->message : "");
  GList* collections = secret_service_get_collections(service);
  ASSERT_TRUE(collections);
  // The call returns how many collections it locked, so 0 would mean the test proves nothing.
  ASSERT_GE(secret_service_lock_sync(service, collections, nullptr, nullptr, &error), 1)
      << (error ? error->message : "");
  g_list_free_full(collections, g_object_unref);
  g_object_unref(service);

  auto key = load_database_key(*start(), data.path());
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().kind, CryptoErrorKind::KeyStore) << describe_crypto_error(key.error());
}

}  // namespace
}  // namespace rv::storage
