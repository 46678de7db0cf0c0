#pragma once
// Test fixture of the medicine operations: the account fixture's AppState on a real SQLCipher
// file, actors of each role, and builders that go through the real stores.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/auth/auth_test_fixture.hpp"
#include "app/base/guards.hpp"
#include "app/medicines/medicine_search.hpp"
#include "domain/dates.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/medicines/stock_ledger.hpp"

namespace rv::app::testing {

class MedicinesTest : public AuthTest {
 protected:
  // An account of these roles and the Actor a guard would hand over for it.
  Actor actor(domain::Role role, std::vector<domain::Role> extras = {}) {
    static int n = 0;
    AccountSpec account("user" + std::to_string(++n));
    storage::RowId id = add_account(account.as(role, extras));
    storage::InstallIdentity identity = app().identity;
    identity.created_by = id;
    return Actor{std::move(extras), std::move(identity), id, role, {}};
  }

  static storage::MedicineFields fields(std::string name, std::string maker = "",
                                        std::int64_t pack_size = 10) {
    storage::MedicineFields f;
    f.name = std::move(name);
    f.manufacturer = std::move(maker);
    f.pack_size = pack_size;
    return f;
  }

  // Stored as given (no checks), active.
  storage::RowId medicine(const storage::MedicineFields& f) {
    auto db = lock_db(app());
    auto id = storage::insert_medicine(**db, app().identity, f, std::nullopt);
    EXPECT_TRUE(id);
    return id ? *id : storage::RowId{};
  }
  storage::RowId medicine(std::string name, std::int64_t pack_size = 10) {
    return medicine(fields(std::move(name), "", pack_size));
  }

  // A batch with `units` put in by one opening move.
  storage::RowId batch(const storage::RowId& medicine_id, std::string batch_no, std::string expiry,
                       std::int64_t units, domain::Paise mrp = 10000,
                       std::optional<domain::Paise> cost = std::nullopt) {
    auto db = lock_db(app());
    storage::NewBatch b{std::move(batch_no), std::move(expiry), std::nullopt, mrp, mrp, cost};
    auto id = storage::insert_batch(**db, app().identity, medicine_id, b, std::nullopt);
    EXPECT_TRUE(id);
    if (id && units > 0) {
      EXPECT_TRUE(storage::apply_stock_move(**db, app().identity, *id,
                                            {"", units, std::nullopt, storage::StockMoveKind::Opening}));
    }
    return id ? *id : storage::RowId{};
  }

  storage::Medicine read(const storage::RowId& id) {
    auto db = lock_db(app());
    auto m = storage::get_medicine(**db, id, expiry_window_dates().today);
    EXPECT_TRUE(m);
    return m ? *m : storage::Medicine{};
  }
  storage::Batch read_batch(const storage::RowId& id) {
    auto db = lock_db(app());
    auto b = storage::get_batch(**db, id);
    EXPECT_TRUE(b);
    return b ? *b : storage::Batch{};
  }

  // The detail of the newest audit entry of the action, as stored.
  std::string last_audit(std::string_view action) {
    auto db = lock_db(app());
    auto row = (*db)->query_row("SELECT detail FROM audit_log WHERE action = ?1 ORDER BY seq DESC LIMIT 1", action);
    EXPECT_TRUE(row && *row) << action;
    return row && *row ? (*row)->text(0) : std::string();
  }

  static std::string date_in_days(std::int64_t days) {
    const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
    return domain::format_date(*domain::civil_from_days(domain::days_from_civil(today) + days));
  }
};

}  // namespace rv::app::testing

namespace rv::app {

// The message of a refusal, or "<ok>".
template <class T>
std::string refusal(const AppResult<T>& result) {
  return result ? "<ok>" : result.error().message;
}

}  // namespace rv::app
