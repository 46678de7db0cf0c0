/*
 * Runs exports through export_all_data and reads the resulting files back with helpers that spell
 * out the layout byte by byte. open_export splits a file into magic, header length, header and
 * sealed body, derives the key from the password and the header's own settings, opens the body and
 * passes it to gunzip. The fixture supplies the owner and a second admin, so ownership can be told
 * from permission. One test compares the export's column lists with the live database schema
 * instead.
 */
#include "app/export/data_export.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "app/auth/access.hpp"
#include "app/auth/auth_test_fixture.hpp"
#include "app/export/export_tables.hpp"
#include "storage/backup/backup_crypto.hpp"
#include "storage/encoding.hpp"

namespace rv::app {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Unpacks one gzip stream whose size is not known beforehand. The buffer starts at 1 MiB and
// doubles when full, so a 3 MiB document takes two resizes, to 2 and then 4 MiB; at the end it is
// cut back to the bytes written.
std::string gunzip(const Bytes& gz) {
  z_stream zs{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
  // format.
  EXPECT_EQ(inflateInit2(&zs, MAX_WBITS + 16), Z_OK);
  std::string out(1 << 20, '\0');
  zs.next_in = const_cast<Bytef*>(gz.data());
  zs.avail_in = static_cast<uInt>(gz.size());
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (zs.total_out == out.size()) out.resize(out.size() * 2);
    // Worked out again on every pass, since a resize may move the buffer and leave an old pointer
    // dangling.
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + zs.total_out);
    zs.avail_out = static_cast<uInt>(out.size() - zs.total_out);
    rc = inflate(&zs, Z_NO_FLUSH);
    // Input cut short ends here too: with nothing left to read, inflate reports Z_BUF_ERROR, and
    // the check below fails.
    if (rc != Z_OK && rc != Z_STREAM_END) break;
  }
  EXPECT_EQ(rc, Z_STREAM_END);
  out.resize(zs.total_out);
  inflateEnd(&zs);
  return out;
}

struct Opened {
  std::uint32_t header_length = 0;
  // ordered_json keeps the keys in file order, so tests can check the order as written; plain json
  // would sort them.
  nlohmann::ordered_json header;
  std::string document;  // the JSON text as written
};

// Opens an export the way someone holding the password would; nullopt when the tag fails.
std::optional<Opened> open_export(Bytes file, std::string_view password) {
  Opened opened;
  EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "RVEXPORT");
  // The length is stored low byte first: C8 00 00 00 gives 200, so the header fills bytes 12 to
  // 211 and the sealed body starts at 212.
  for (int i = 0; i < 4; ++i) opened.header_length |= static_cast<std::uint32_t>(file[8 + i]) << (8 * i);
  const std::size_t body = 12 + opened.header_length;
  opened.header = nlohmann::ordered_json::parse(file.begin() + 12, file.begin() + static_cast<long>(body));
  const auto salt = storage::base64_decode(opened.header["salt"].get<std::string>());
  const auto& kdf = opened.header["kdf"];
  auto key = storage::derive_argon2id_key({reinterpret_cast<const std::uint8_t*>(password.data()), password.size()},
                                          *salt, {kdf["m_kib"], kdf["t"], kdf["p"]});
  EXPECT_TRUE(key);
  // Everything before the body, magic and length included, goes in as authenticated data, so a
  // change there makes the tag fail just as a wrong password does.
  auto gz = storage::open_aes_gcm(*key, std::span(file).subspan(body), std::span(file).first(body));
  if (!gz) return std::nullopt;
  opened.document = gunzip(*gz);
  return opened;
}

std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

class DataExportTest : public testing::AuthTest {
 protected:
  void SetUp() override {
    AuthTest::SetUp();
    owner_id_ = add_account(testing::AccountSpec("meera").as(domain::Role::Admin).owner().named("Meera Menon"));
    add_account(testing::AccountSpec("ravi").as(domain::Role::Admin));
    owner_ = actor_of(sign_in("meera"));
  }
  Actor actor_of(const std::string& token) {
    auto actor = require_permission(app(), token, Permission::BackupManage);
    EXPECT_TRUE(actor);
    return actor ? *actor : Actor{};
  }
  // The user's own folder: the data folder itself is refused as a target.
  std::filesystem::path out(std::string_view name) const { return files_.path() / name; }

  rv::testing::TempDir files_;

  storage::RowId owner_id_;
  Actor owner_;
};

TEST_F(DataExportTest, WritesTheSealedDocumentAndAuditsIt) {
  sql("UPDATE users SET signature_png = x'89504e47' WHERE username = 'meera'");
  const std::string password = "export pass 1";
  auto result = export_all_data(app(), owner_, {password, out("shop.rvexport").string()});
  ASSERT_TRUE(result) << result.error().message;

  const Bytes file = read_file(out("shop.rvexport"));
  EXPECT_EQ(result->bytes, file.size());
  EXPECT_EQ(result->file, out("shop.rvexport").string());
  EXPECT_FALSE(std::filesystem::exists(out("shop.partial")));
  struct stat st {};
  ASSERT_EQ(::stat(out("shop.rvexport").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto opened = open_export(file, password);
  ASSERT_TRUE(opened);
  EXPECT_EQ(keys_of(opened->header),
            (std::vector<std::string>{"app_version", "cipher", "compression", "created_at", "format", "format_version",
                                      "kdf", "salt"}));
  EXPECT_EQ(opened->header["created_at"], result->exported_at);
  EXPECT_EQ(opened->header["kdf"].dump(), R"({"alg":"argon2id","m_kib":65536,"p":1,"t":3,"version":19})");
  EXPECT_EQ(opened->header["salt"].get<std::string>().size(), 24u);

  const auto doc = nlohmann::ordered_json::parse(opened->document);
  // Parsing and dumping again gives the same text only if the original had no spare whitespace;
  // ordered_json keeps the key order from getting in the way.
  EXPECT_EQ(opened->document, doc.dump());  // compact
  EXPECT_EQ(keys_of(doc), (std::vector<std::string>{"app_version", "counts", "exported_at", "format", "format_version",
                                                    "install", "schema_version", "settings", "tables"}));
  EXPECT_EQ(doc["format"], "rivano-export");
  EXPECT_EQ(keys_of(doc["install"]), (std::vector<std::string>{"branch_id", "device_id", "org_id"}));
  EXPECT_EQ(doc["install"]["org_id"], app().identity.org_id);
  EXPECT_TRUE(doc["settings"].is_null());
  // The document sorts its tables by name, so audit_log comes first here, while result->counts
  // below keeps the order of list_export_tables.
  const auto tables = keys_of(doc["tables"]);
  EXPECT_EQ(tables.size(), 30u);
  EXPECT_TRUE(std::ranges::is_sorted(tables));
  EXPECT_EQ(tables.front(), "audit_log");

  // users: the scale-ready columns, its own, no password material; the signature as hex.
  const auto& users = doc["tables"]["users"];
  EXPECT_EQ(keys_of(users), (std::vector<std::string>{"columns", "rows"}));
  EXPECT_EQ(users["columns"][0], "id");
  // Own columns follow the nine shared ones, so own column i sits at 9 + i: username at 9,
  // display_name at 10, signature_png at 17. Likewise sales has 9 + 34 = 43 columns.
  EXPECT_EQ(users["columns"][9], "username");
  EXPECT_EQ(users["columns"].size(), 18u);
  ASSERT_EQ(users["rows"].size(), 2u);
  EXPECT_EQ(users["rows"][0][0], owner_id_.text());
  EXPECT_EQ(users["rows"][0][10], "Meera Menon");
  EXPECT_EQ(users["rows"][0][17], "89504e47");
  EXPECT_EQ(doc["tables"]["sales"]["rows"].size(), 0u);
  EXPECT_EQ(doc["tables"]["sales"]["columns"].size(), 43u);
  EXPECT_EQ(doc["counts"]["users"], 2);
  EXPECT_EQ(doc["counts"]["sales"], 0);

  ASSERT_EQ(result->counts.size(), 30u);
  EXPECT_EQ(result->counts.front(), (std::pair<std::string, std::int64_t>{"users", 2}));
  EXPECT_EQ(result->counts.back().first, "audit_log");

  EXPECT_EQ(audit_count("export.all"), 1);
  auto db = lock_db(app());
  auto detail = (*db)->query_row("SELECT detail, user_id FROM audit_log WHERE action = 'export.all'");
  ASSERT_TRUE(detail && *detail);
  const auto entry = nlohmann::ordered_json::parse((*detail)->text(0));
  // The entry may hold these two keys only, so neither the target path nor the password gets into
  // the detail.
  EXPECT_EQ(keys_of(entry), (std::vector<std::string>{"counts", "format_version"}));
  EXPECT_EQ(entry["counts"]["users"], 2);
  EXPECT_EQ((*detail)->text(1), owner_id_.text());
}

TEST_F(DataExportTest, AChangedHeaderFailsToOpenAndNoTwoFilesAreAlike) {
  ASSERT_TRUE(export_all_data(app(), owner_, {"export pass 1", out("a.rvexport").string()}));
  ASSERT_TRUE(export_all_data(app(), owner_, {"export pass 1", out("b.rvexport").string()}));
  Bytes a = read_file(out("a.rvexport"));
  EXPECT_NE(a, read_file(out("b.rvexport")));
  EXPECT_FALSE(open_export(a, "export pass 2"));
  // Changing one letter keeps the length and the JSON valid, so only the tag can tell that the
  // header was altered.
  const auto at = std::string(a.begin(), a.end()).find("\"gzip\"");
  a[at + 1] = 'G';
  EXPECT_FALSE(open_export(a, "export pass 1"));
}

// Works in both directions: a column added to the database fails here until it is exported or
// named in left_out, and a listed column that the table lacks fails too. Sets are compared, so
// order is not checked.
TEST_F(DataExportTest, ReadsEveryColumnOfEachTableButPasswordsAndSearchKeys) {
  const std::set<std::string> left_out{"users.password_hash", "users.must_change_pw", "users.failed_attempts",
                                       "users.locked_until", "medicines.name_key", "medicines.manufacturer_key"};
  auto db = lock_db(app());
  for (const ExportTable& table : list_export_tables()) {
    std::set<std::string> schema;
    auto info = (*db)->prepare_uncached(fmt::format("SELECT name FROM pragma_table_info('{}')", table.name));
    ASSERT_TRUE(info);
    while (*info->step()) {
      const std::string column = info->text(0);
      if (!left_out.contains(fmt::format("{}.{}", table.name, column))) schema.insert(column);
    }
    const auto read = export_columns(table);
    EXPECT_EQ(schema, std::set<std::string>(read.begin(), read.end())) << table.name;
  }
}

TEST_F(DataExportTest, RefusesAnyoneButTheOwnerAndShortPasswords) {
  const Actor admin = actor_of(sign_in("ravi"));
  struct Case {
    const char* name;
    const Actor* actor;
    std::string password;
    std::string message;  // empty: accepted
  };
  // The admin's password is long enough, so only ownership can refuse that case. Length is counted
  // in characters, not bytes: U+0100 takes two bytes, so four of them fill 8 bytes and are still
  // too short. Blanks count: 2 + 3 + 3 = 8 passes, while trimming would leave 3.
  const Case cases[] = {
      {"an admin who is not the owner", &admin, "export pass 1", "Only the owner can download all the shop's data"},
      {"seven characters", &owner_, "1234567", "Use a password of at least 8 characters for the export file"},
      {"eight bytes, four characters", &owner_, "\u0100\u0100\u0100\u0100",
       "Use a password of at least 8 characters for the export file"},
      {"blanks count, untrimmed", &owner_, "  abc   ", ""},
      {"eight two-byte characters", &owner_, "\u0100\u0101\u0102\u0103\u0104\u0105\u0106\u0107", ""},
  };
  for (const Case& c : cases) {
    const auto dest = out(fmt::format("{}.rvexport", c.name));
    auto result = export_all_data(app(), *c.actor, {c.password, dest.string()});
    if (c.message.empty()) {
      EXPECT_TRUE(result) << c.name;
      EXPECT_TRUE(open_export(read_file(dest), c.password)) << c.name;
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().message, c.message) << c.name;
      EXPECT_FALSE(std::filesystem::exists(dest)) << c.name;
    }
  }
  // One entry for each of the two accepted cases; refusals add none.
  EXPECT_EQ(audit_count("export.all"), 2);
}

// Owner and password are good, so the call gets as far as the file. A failed export must leave no
// audit entry.
TEST_F(DataExportTest, AFolderThatIsNotThereIsAFileError) {
  auto result = export_all_data(app(), owner_, {"export pass 1", out("missing/shop.rvexport").string()});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::Validation);
  EXPECT_TRUE(result.error().message.starts_with("Could not save the export file: ")) << result.error().message;
  EXPECT_EQ(audit_count("export.all"), 0);
}

}  // namespace
}  // namespace rv::app
