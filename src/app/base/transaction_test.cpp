// The one shape of a business write: all of it with its audit entry, or nothing.
#include <gtest/gtest.h>

#include "app/base/test_app_state.hpp"
#include "app/base/transaction.hpp"
#include "domain/try.hpp"
#include "storage/meta.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::app {
namespace {

// Runs each write against a real migrated database and then counts the rows left in it. The folder
// is declared first because app is built from its path and must be destroyed before it.
class WriteInTransaction : public ::testing::Test {
 protected:
  rv::testing::TempDir dir;
  std::shared_ptr<AppState> app = testing::make_test_app_state(dir.path());

  // Takes the database lock itself, so call it only when the write has given the lock back. A
  // failed query gives -1, which no expected count can match by accident.
  std::int64_t count(std::string_view sql) {
    auto db = lock_db(*app);
    return (*db)->query_int(sql).value_or(-1);
  }
};

TEST_F(WriteInTransaction, CommitsTheBodyWithOneAuditEntry) {
  auto written = write_in_transaction(*app, AuditNote{std::nullopt, "probe.write"},
                                      [](storage::Db& db, AuditNote& note) -> storage::StorageResult<int> {
                                        RV_TRY(storage::meta_set(db, "probe", "1"));
                                        // The body gets the note by reference, so a detail set
                                        // after the row is written still reaches the audit entry.
                                        note.detail = {{"n", 1}};
                                        return 7;
                                      });
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, 7);
  EXPECT_EQ(count("SELECT count(*) FROM meta WHERE key = 'probe'"), 1);
  // The detail is compared as text, so this also fixes its compact form, without spaces.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'probe.write' AND detail = '{\"n\":1}'"), 1);
}

TEST_F(WriteInTransaction, ABodyThatRecordsNothingCommitsWithoutAnEntry) {
  auto written = write_in_transaction(*app, AuditNote{std::nullopt, "probe.write"},
                                      [](storage::Db& db, AuditNote& note) -> storage::StorageResult<void> {
                                        // Suppresses only the audit entry; the body's own row is
                                        // still committed.
                                        note.recorded = false;
                                        return storage::meta_set(db, "probe", "1");
                                      });
  ASSERT_TRUE(written);
  EXPECT_EQ(count("SELECT count(*) FROM meta WHERE key = 'probe'"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), 0);
}

TEST_F(WriteInTransaction, AFailureLeavesNothingBehind) {
  // Both bodies write the row before they fail, so the zero counts below show a rollback and not
  // merely a write that never happened.
  auto storage_failure = write_in_transaction(*app, AuditNote{std::nullopt, "probe.write"},
                                              [](storage::Db& db) -> storage::StorageResult<void> {
                                                RV_TRY(storage::meta_set(db, "probe", "1"));
                                                return std::unexpected(storage::StorageError::not_found("probe"));
                                              });
  // A body answering StorageResult has its error mapped: the entity "probe" becomes the sentence
  // "probe not found".
  EXPECT_EQ(storage_failure.error(), AppError::not_found("probe not found"));
  auto refusal = write_in_transaction(*app, AuditNote{std::nullopt, "probe.write"},
                                      [](storage::Db& db) -> AppResult<void> {
                                        // A failed write answers success here, so the expected
                                        // refusal can only come from a body that has already
                                        // written its row.
                                        if (!storage::meta_set(db, "probe", "1")) return {};
                                        return std::unexpected(validation_error("No"));
                                      });
  // A body answering AppResult has its refusal passed on unchanged, with no mapping in between.
  EXPECT_EQ(refusal.error(), validation_error("No"));
  EXPECT_EQ(count("SELECT count(*) FROM meta WHERE key = 'probe'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), 0);
  // The lock was given back on every path.
  EXPECT_TRUE(lock_db(*app));
}

}  // namespace
}  // namespace rv::app
