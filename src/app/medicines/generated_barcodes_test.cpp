/*
 * Runs ensure_barcodes against the medicines fixture and checks the answer together with what it
 * left in the database. The helpers turn an answer or a refusal into one string and read the audit
 * and counter tables, so a test can show that a refused or repeated request wrote nothing.
 */
#include "app/medicines/generated_barcodes.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/medicines/medicines_test_fixture.hpp"
#include "app/wire/reader.hpp"
#include "storage/rows.hpp"

namespace rv::app {
namespace {

using domain::Role;
class GeneratedBarcodesTest : public testing::MedicinesTest {
 protected:
  storage::RowId coded(std::string name, std::string barcode) {
    auto f = fields(std::move(name));
    f.barcode = std::move(barcode);
    return medicine(f);
  }
  std::string answer(const Actor& who, std::vector<storage::RowId> ids) {
    auto pairs = ensure_barcodes(app(), who, {std::move(ids)});
    if (!pairs) return refusal(pairs);
    std::string out;
    wire::write_result(out, *pairs);
    return out;
  }
  // A failed query gives -1, which no expected count equals. The database lock is taken for the
  // length of the call.
  std::int64_t count(std::string_view sql) {
    auto db = lock_db(app());
    return (*db)->query_int(sql).value_or(-1);
  }
  std::int64_t audits() { return count("SELECT COUNT(*) FROM audit_log WHERE action = 'medicines.barcode_auto'"); }
  // COALESCE turns the NULL of a scope without rows into 0, meaning that no value was taken yet.
  std::int64_t counter() { return count("SELECT COALESCE(MAX(value), 0) FROM counters WHERE scope = 'barcode'"); }
};

TEST_F(GeneratedBarcodesTest, CodesRunFromOV000001) {
  EXPECT_EQ(generated_barcode(1), "OV000001");
  EXPECT_EQ(generated_barcode(999999), "OV999999");
  EXPECT_EQ(generated_barcode(1000000), "OV1000000");
}

TEST_F(GeneratedBarcodesTest, OnlyTheLabelRolesMayAsk) {
  // Extra roles add permissions: a cashier who is also a pharmacist passes, a cashier listed twice
  // doesn't.
  const struct {
    const char* name;
    Role role;
    std::vector<Role> extras;
    const char* expected;
  } cases[] = {
      {"cashier", Role::Cashier, {}, "You don't have permission to do this"},
      {"cashier twice", Role::Cashier, {Role::Cashier}, "You don't have permission to do this"},
      {"cashier and pharmacist", Role::Cashier, {Role::Pharmacist}, "[]"},
      {"pharmacist", Role::Pharmacist, {}, "[]"},
      {"store", Role::Store, {}, "[]"},
      {"admin", Role::Admin, {}, "[]"},
  };
  // No ids are needed: the permission check comes first, and an allowed empty request answers []
  // before the transaction, hence no audit.
  for (const auto& c : cases) EXPECT_EQ(answer(actor(c.role, c.extras), {}), c.expected) << c.name;
  EXPECT_EQ(audits(), 0);
}

TEST_F(GeneratedBarcodesTest, NewCodesSkipOnesTypedByHandAndComeAfterTheKnownOnes) {
  const Actor store = actor(Role::Store);
  const auto known = coded("Known", "8901234");
  const auto typed = coded("Typed", "OV000002");
  const auto first = medicine("First");
  const auto second = medicine("Second");
  // known had a barcode and leads. first takes 1; second draws 2, which typed carries, and then 3.
  // The repeated first adds nothing.
  EXPECT_EQ(answer(store, {first, known, second, first}),
            fmt::format(R"([["{}","8901234"],["{}","OV000001"],["{}","OV000003"]])", known.text(), first.text(),
                        second.text()));
  EXPECT_EQ(read(first).barcode, "OV000001");
  EXPECT_EQ(read(first).version, 2);
  EXPECT_EQ(read(typed).barcode, "OV000002");
  EXPECT_EQ(last_audit("medicines.barcode_auto"), R"({"items":2})");
  EXPECT_EQ(counter(), 3);

  // Asked again: every medicine has its code now, and nothing is written.
  EXPECT_EQ(answer(store, {second, first}),
            fmt::format(R"([["{}","OV000003"],["{}","OV000001"]])", second.text(), first.text()));
  EXPECT_EQ(audits(), 1);
  EXPECT_EQ(counter(), 3);
}

TEST_F(GeneratedBarcodesTest, AnUnknownOrDeletedMedicineStopsTheWholeRequest) {
  const Actor store = actor(Role::Store);
  const auto plain = medicine("Plain");
  const auto gone = medicine("Gone");
  {
    // The braces release the lock before answer() has ensure_barcodes take it.
    auto db = lock_db(app());
    ASSERT_TRUE(storage::soft_delete(**db, storage::kMedicinesTable, app().identity, gone));
  }
  // plain comes first and can be read, so it would have been coded if writing began before the
  // second id was looked up.
  EXPECT_EQ(answer(store, {plain, gone}), "medicine not found");
  EXPECT_EQ(answer(store, {plain, storage::new_row_id()}),
            "medicine not found");
  EXPECT_EQ(read(plain).barcode, "");
  EXPECT_EQ(audits(), 0);
  EXPECT_EQ(counter(), 0);
}

TEST_F(GeneratedBarcodesTest, AtMost2000MedicinesAtATime) {
  // 2001 copies of one unknown id: were repeats dropped before the limit, the answer would be
  // "medicine not found".
  std::vector<storage::RowId> ids(2001, storage::new_row_id());
  EXPECT_EQ(answer(actor(Role::Store), ids), "At most 2000 items at a time");
}

}  // namespace
}  // namespace rv::app
