#pragma once
// For tests only: a migrated database in a temporary folder (the one set-up the storage
// tests share), and rows of any table with every required column filled, so a test names
// only the columns it is about.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "storage/connection.hpp"
#include "storage/identity.hpp"
#include "storage/migrations.hpp"
#include "storage/rows.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::storage::testing {

// The key of the database that MigratedDbTest opens.
inline const std::vector<std::uint8_t> kTestDbKey(32, 7);

// Inserts a row with the given columns; other NOT NULL columns without a default get 0,
// a text of their own (unique indexes stay happy) or an empty blob. Foreign keys are turned off
// on the connection for these fixtures.
inline RowId put_row(Db& db, std::string_view table, const std::map<std::string, SqlValue>& values) {
  EXPECT_TRUE(db.exec("PRAGMA foreign_keys = OFF"));
  std::map<std::string, SqlValue> row = values;
  RowId id = new_row_id();
  if (auto it = row.find("id"); it != row.end()) {
    id = *parse_row_id(std::get<std::string>(it->second.get()));
  }
  row["id"] = id;
  auto info = db.prepare(fmt::format("SELECT name, type, \"notnull\", dflt_value IS NULL "
                                     "FROM pragma_table_info('{}')", table));
  while (*info->step()) {
    std::string name = info->text(0);
    if (row.contains(name) || info->int64(2) == 0 || info->int64(3) == 0) continue;
    std::string type = info->text(1);
    if (type == "INTEGER") row[name] = 0;
    else if (type == "BLOB") row[name] = std::vector<std::uint8_t>{};
    else row[name] = "x-" + new_row_id().text();
  }
  std::string names, marks;
  int n = 0;
  for (const auto& [name, value] : row) {
    names += (n ? ", " : "") + name;
    marks += fmt::format("{}?{}", n ? ", " : "", n + 1);
    ++n;
  }
  auto stmt = db.prepare(fmt::format("INSERT INTO {} ({}) VALUES ({})", table, names, marks));
  EXPECT_TRUE(stmt);
  n = 0;
  for (const auto& [name, value] : row) bind_value(*stmt, ++n, value);
  auto ran = stmt->run();
  EXPECT_TRUE(ran) << table << ": " << (ran ? "" : describe_storage_error(ran.error()));
  return id;
}

// Applies the migrations before `version`, as a file written by an older program has them: the
// kept figures of a later migration are then filled from its rows.
inline void migrate_before(Db& db, std::int64_t version) {
  ASSERT_TRUE(ensure_migrations_table(db));
  for (const Migration& m : migrations()) {
    if (m.version >= version) break;
    ASSERT_TRUE(db.exec(m.sql)) << m.name;
    ASSERT_TRUE(db.execute("INSERT INTO schema_migrations VALUES (?1, ?2, 0)", m.version, m.name));
  }
}

class MigratedDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = open_database(db_path(), kTestDbKey);
    ASSERT_TRUE(db) << describe_storage_error(db.error());
    db_ = std::move(*db);
    auto migrated = migrate_new_database(db_);
    ASSERT_TRUE(migrated) << describe_storage_error(migrated.error());
  }

  std::filesystem::path db_path() const { return dir_.path() / "rivano.db"; }

  // Inserts a row with the given columns; see put_row.
  RowId put(std::string_view table, const std::map<std::string, SqlValue>& values) {
    return put_row(db_, table, values);
  }

  rv::testing::TempDir dir_;
  Db db_;
};

}  // namespace rv::storage::testing
