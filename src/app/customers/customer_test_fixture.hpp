#pragma once
// Test fixture of the customer and khata operations: an AppState over a real, migrated
// SQLCipher file, a signed-in admin, and builders for customers, khata rows, bills and
// reminders that fill in the columns a test is not about. Test code only.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/auth/auth_test_fixture.hpp"
#include "app/customers/customer_save.hpp"
#include "app/customers/khata_ledger.hpp"
#include "app/base/guards.hpp"
#include "domain/dates.hpp"
#include "storage/customers/customer_store.hpp"
#include "storage/rows.hpp"
#include "storage/rows_test_support.hpp"

namespace rv::app::testing {

class CustomerTest : public AuthTest {
 protected:
  void SetUp() override {
    AuthTest::SetUp();
    admin_id_ = add_account(AccountSpec("asha").as(domain::Role::Admin).named("Asha Rao"));
    token_ = sign_in("asha");
    auto actor = require_session(app(), token_);
    ASSERT_TRUE(actor.has_value());
    actor_ = *actor;
    today_ = domain::ist_date_from_ms(domain::now_ms());
  }

  // A saved customer through the real save; fails the test when the save refuses.
  storage::Customer customer(std::string name, std::string phone = "",
                             std::optional<domain::Paise> opening_due = std::nullopt,
                             domain::Paise credit_limit = 0) {
    SaveCustomerArgs in;
    in.input.name = std::move(name);
    in.input.phone = std::move(phone);
    in.input.credit_limit = credit_limit;
    in.opening_due = opening_due;
    auto saved = save_customer_checked(app(), actor_, in);
    EXPECT_TRUE(saved.has_value()) << (saved ? "" : saved.error().message);
    return saved ? *saved : storage::Customer{};
  }

  // A khata row with no mode, note, document, request or receipt.
  static KhataEntry khata_entry(const storage::RowId& customer_id, std::string entry_date,
                                KhataKind kind, domain::Paise amount) {
    KhataEntry entry;
    entry.customer_id = customer_id;
    entry.entry_date = std::move(entry_date);
    entry.kind = kind;
    entry.amount = amount;
    return entry;
  }

  // One khata row written by the real writer in a transaction of its own.
  storage::RowId khata(const storage::RowId& customer_id, KhataKind kind, domain::Paise amount,
                       std::string entry_date = {}) {
    KhataEntry entry =
        khata_entry(customer_id, entry_date.empty() ? today_text() : entry_date, kind, amount);
    auto db = lock_db(app());
    auto tx = storage::Transaction::begin(**db);
    auto id = append_khata_entry(**db, actor_, entry);
    EXPECT_TRUE(id.has_value()) << (id ? "" : storage::describe_storage_error(id.error()));
    EXPECT_TRUE(tx->commit().has_value());
    return id ? *id : storage::RowId{};
  }

  // A row of any table with only the named columns given (see put_row); foreign keys stay on.
  storage::RowId put(std::string_view table,
                     const std::map<std::string, storage::SqlValue>& values) {
    auto db = lock_db(app());
    storage::RowId id = storage::testing::put_row(**db, table, values);
    EXPECT_TRUE((*db)->exec("PRAGMA foreign_keys = ON"));
    return id;
  }

  // A bill of the customer with only what the customer queries read.
  storage::RowId bill(const storage::RowId& customer_id, std::string status,
                      std::int64_t created_at, std::string bill_no = "") {
    std::map<std::string, storage::SqlValue> row{{"customer_id", customer_id},
                                                 {"status", status},
                                                 {"created_at", created_at},
                                                 {"supply", "intra"}};
    if (!bill_no.empty()) row["bill_no"] = bill_no;
    return put("sales", row);
  }

  storage::Customer load(const storage::RowId& id) {
    auto db = lock_db(app());
    auto c = storage::load_customer(**db, id);
    EXPECT_TRUE(c.has_value());
    return c ? *c : storage::Customer{};
  }

  std::string last_audit_detail(std::string_view action) {
    auto db = lock_db(app());
    auto row = (*db)->query_row(
        "SELECT detail FROM audit_log WHERE action = ?1 ORDER BY seq DESC LIMIT 1", action);
    EXPECT_TRUE(row.has_value() && row->has_value()) << action;
    return row && *row ? (**row).text(0) : std::string();
  }

  std::string today_text() const { return domain::format_date(today_); }
  std::string days_from_today(std::int64_t days) const {
    return domain::format_date(*domain::civil_from_days(domain::days_from_civil(today_) + days));
  }

  storage::RowId admin_id_;
  std::string token_;
  Actor actor_;
  domain::Date today_;
};

}  // namespace rv::app::testing
