#pragma once
// Test fixture of the supplier and purchase operations: an AppState over a real, migrated
// SQLCipher file, a signed-in admin, and builders for suppliers, ledger rows and bills that
// fill in the columns a test is not about; medicines and batches come from the medicine fixture. Test code only.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/medicines/medicines_test_fixture.hpp"
#include "app/base/guards.hpp"
#include "app/purchases/purchase.hpp"
#include "app/purchases/supplier_ledger.hpp"
#include "app/purchases/supplier_save.hpp"
#include "domain/dates.hpp"
#include "storage/rows.hpp"
#include "storage/rows_test_support.hpp"
#include "storage/suppliers/supplier_store.hpp"

namespace rv::app::testing {

class PurchaseTest : public MedicinesTest {
 protected:
  void SetUp() override {
    MedicinesTest::SetUp();
    admin_id_ = add_account(AccountSpec("asha").as(domain::Role::Admin).named("Asha Rao"));
    token_ = sign_in("asha");
    auto actor = require_session(app(), token_);
    ASSERT_TRUE(actor.has_value());
    actor_ = *actor;
    today_ = domain::ist_date_from_ms(domain::now_ms());
  }

  // A saved supplier through the real save; fails the test when the save refuses.
  storage::Supplier supplier(std::string name, std::optional<domain::Paise> opening_due = std::nullopt,
                    std::string gstin = "", std::int64_t credit_days = 0) {
    SaveSupplierArgs in;
    in.input.name = std::move(name);
    in.input.gstin = std::move(gstin);
    in.input.credit_days = credit_days;
    in.opening_due = opening_due;
    auto saved = save_supplier_checked(app(), actor_, in);
    EXPECT_TRUE(saved.has_value()) << (saved ? "" : saved.error().message);
    return saved ? *saved : storage::Supplier{};
  }

  // A line of ten packs at ₹100.00 before GST, MRP ₹150.00, expiring 12/30.
  static PurchaseLineInput bill_line(const storage::RowId& medicine_id, std::string batch_no,
                                     std::int64_t qty = 10, domain::Paise rate = 10000) {
    PurchaseLineInput l;
    l.medicine_id = medicine_id;
    l.batch_no = std::move(batch_no);
    l.expiry = "12/30";
    l.mrp = 15000;
    l.qty = qty;
    l.rate = rate;
    return l;
  }
  // A bill of the supplier dated today (or `invoice_date`), invoice " inv-1 ".
  PurchaseInput bill_input(const storage::RowId& supplier_id, std::vector<PurchaseLineInput> lines,
                           std::string invoice_date = "") const {
    PurchaseInput in;
    in.request_id = storage::new_row_id();
    in.supplier_id = supplier_id;
    in.invoice_no = " inv-1 ";
    in.invoice_date = invoice_date.empty() ? today_text() : invoice_date;
    in.lines = std::move(lines);
    return in;
  }

  // One ledger row written by the real writer in a transaction of its own.
  storage::StorageResult<storage::RowId> try_ledger(SupplierLedgerEntry entry) {
    if (entry.entry_date.empty()) entry.entry_date = today_text();
    auto db = lock_db(app());
    auto tx = storage::Transaction::begin(**db);
    auto id = append_supplier_ledger(**db, actor_, entry);
    if (id) {
      EXPECT_TRUE(tx->commit().has_value());
    }
    return id;
  }
  storage::RowId ledger(const storage::RowId& supplier_id, SupplierLedgerKind kind,
                        domain::Paise amount, std::string entry_date = {}) {
    SupplierLedgerEntry entry{.supplier_id = supplier_id,
                              .entry_date = std::move(entry_date),
                              .kind = kind,
                              .amount = amount};
    if (kind == SupplierLedgerKind::Payment) entry.mode = domain::SupplierPayMode::Cash;
    auto id = try_ledger(entry);
    EXPECT_TRUE(id.has_value()) << (id ? "" : storage::describe_storage_error(id.error()));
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

  // A bill of the supplier with only what the ledger and list queries read.
  storage::RowId bill(const storage::RowId& supplier_id, domain::Paise total,
                      std::string invoice_date, std::string status = "posted",
                      std::int64_t created_at = 0) {
    return put("purchases", {{"supplier_id", supplier_id},
                             {"total", total},
                             {"invoice_date", invoice_date},
                             {"received_date", invoice_date},
                             {"status", status},
                             {"supply", "intra"},
                             {"created_at", created_at}});
  }

  // A line of a bill with only what the reorder and board queries read; qty 0 is a free pack.
  storage::RowId bill_line_row(const storage::RowId& bill, const storage::RowId& medicine_id,
                               std::int64_t qty, domain::Paise rate) {
    return put("purchase_lines", {{"purchase_id", bill}, {"medicine_id", medicine_id},
                                  {"qty", qty},          {"free", qty == 0 ? 1 : 0},
                                  {"rate", rate},        {"pack_size", 10},
                                  {"mrp", 1000},         {"units", 10}});
  }

  storage::Supplier load(const storage::RowId& id) {
    auto db = lock_db(app());
    auto s = storage::load_supplier(**db, id);
    EXPECT_TRUE(s.has_value());
    return s ? *s : storage::Supplier{};
  }

  std::int64_t count(std::string_view sql) {
    auto db = lock_db(app());
    auto n = (*db)->query_int(sql);
    EXPECT_TRUE(n.has_value()) << sql;
    return n ? *n : -1;
  }

  std::string today_text() const { return domain::format_date(today_); }

  storage::RowId admin_id_;
  std::string token_;
  Actor actor_;
  domain::Date today_;
};

}  // namespace rv::app::testing
