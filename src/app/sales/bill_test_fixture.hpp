/*
 * Gives bill tests a ready shop and short helpers for the usual path: make a medicine or customer,
 * build an input, then quote or post it as one of three actors. The helpers that write rows or
 * quote take the database lock themselves and release it on return. Quotes use the settings held
 * in memory, while posting is handed only the app, so changed settings have to be saved before a
 * post.
 */
#pragma once
// Test fixture of the bill quote and posting: a shop whose settings allow billing, actors of
// each role, medicines with batches, saved customers and prescribers, and the bill input
// builders, all through the real stores.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/customers/khata_ledger.hpp"
#include "app/medicines/medicines_test_fixture.hpp"
#include "app/sales/bill_posting.hpp"
#include "app/sales/bill_quote.hpp"
#include "app/settings/shop_settings.hpp"
#include "storage/rows.hpp"

namespace rv::app::testing {

class BillTest : public MedicinesTest {
 protected:
  // The base set-up runs first because saving settings and making actors need its app. Shop
  // identity, licence and pharmacist are filled in before the save so that billing is allowed.
  void SetUp() override {
    MedicinesTest::SetUp();
    settings_.shop_name = "Sri Sai Medicals";
    settings_.address = "MG Road, Kochi";
    settings_.drug_licence_20b = "KL-1";
    settings_.pharmacist_name = "Anu";
    settings_.pharmacist_reg_no = "KSPC 1";
    save_settings();
    cashier_ = actor(domain::Role::Cashier);
    pharmacist_ = actor(domain::Role::Pharmacist);
    admin_ = actor(domain::Role::Admin);
  }

  // Call this again after changing settings_ in a test that goes through the app. It returns void
  // because a gtest ASSERT can only be used in such a function.
  void save_settings() {
    auto db = lock_db(app());
    ASSERT_TRUE(save_shop_settings(**db, settings_));
  }

  // A medicine of pack size 10 strips of tablets; sell_loose on unless said otherwise.
  storage::RowId tablets(std::string name, domain::Schedule schedule = domain::Schedule::None,
                         bool sell_loose = true, domain::BasisPoints gst_bp = 1200) {
    // Units are tablets: with a pack of 10, a line of 10 units is one strip.
    storage::MedicineFields f = fields(std::move(name), "Micro Labs", 10);
    f.pack_unit = "strip";
    f.loose_unit = "tablet";
    f.sell_loose = sell_loose;
    f.schedule = schedule;
    f.gst_rate_bp = gst_bp;
    f.rack = "A1";
    return medicine(f);
  }

  // A saved customer who owes `owes` (an opening row) with the given limit.
  storage::RowId customer(std::string name, domain::Paise limit = 0, domain::Paise owes = 0,
                          std::string gstin = "", std::string state = "") {
    auto db = lock_db(app());
    const storage::RowId id = storage::new_row_id();
    EXPECT_TRUE(storage::insert_row(**db, "customers", app().identity, id,
                                    {{"name", name}, {"phone", "9847000001"}, {"address", "Near the temple"},
                                     {"gstin", gstin}, {"state_code", state}, {"credit_limit", limit}}));
    // With nothing owed no khata row is written, so such a customer has an empty ledger rather
    // than a zero entry.
    if (owes != 0) {
      EXPECT_TRUE(append_khata_entry(**db, admin_,
                                     {id, "2026-01-01", KhataKind::Opening, owes, std::nullopt, "", std::nullopt,
                                      std::nullopt, std::nullopt}));
    }
    return id;
  }

  storage::RowId prescriber(std::string name, std::string reg_no) {
    auto db = lock_db(app());
    const storage::RowId id = storage::new_row_id();
    EXPECT_TRUE(storage::insert_row(**db, "prescribers", app().identity, id, {{"name", name}, {"reg_no", reg_no}}));
    return id;
  }

  static BillLineInput line(const storage::RowId& medicine_id, std::int64_t units,
                            std::optional<storage::RowId> batch_id = std::nullopt, domain::BasisPoints discount_bp = 0) {
    return {medicine_id, batch_id, units, discount_bp};
  }

  static BillInput bill(std::vector<BillLineInput> lines, std::vector<SalePayment> payments = {}) {
    BillInput in;
    // Each call draws a fresh request id, so two bills built from the same lines are still
    // separate requests.
    in.request_id = storage::new_row_id();
    in.lines = std::move(lines);
    in.payments = std::move(payments);
    return in;
  }

  static SalePayment cash(domain::Paise amount) { return {domain::PaymentMode::Cash, amount, ""}; }
  static SalePayment credit(domain::Paise amount) { return {domain::PaymentMode::Credit, amount, ""}; }

  AppResult<BillQuote> quote(const BillInput& in, const Actor& who) {
    auto db = lock_db(app());
    return build_bill_quote(who, **db, in, settings_, today());
  }
  // For tests that expect a quote: a refusal fails the test with its text, and an empty quote is
  // returned so the caller can go on.
  BillQuote quoted(const BillInput& in, const Actor& who) {
    auto q = quote(in, who);
    EXPECT_TRUE(q) << refusal(q);
    return q ? *q : BillQuote{};
  }

  AppResult<SaleDetail> post(const BillInput& in, const Actor& who) { return post_bill(app(), who, {in}); }

  static std::string today() { return date_in_days(0); }

  // The messages of the quote's problems, in order, with their line and level.
  static std::vector<std::string> problems(const BillQuote& q) {
    std::vector<std::string> out;
    for (const auto& p : q.problems) {
      out.push_back((p.line ? std::to_string(*p.line) + ": " : std::string()) + p.message +
                    (p.level == ProblemLevel::Warn ? " [warn]" : ""));
    }
    return out;
  }

  ShopSettings settings_;
  Actor cashier_;
  Actor pharmacist_;
  Actor admin_;
};

}  // namespace rv::app::testing
