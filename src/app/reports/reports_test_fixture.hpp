/*
 * Gives the report tests short calls to post sales, returns and purchases and then run a report
 * over them. A posting helper that is refused records a test failure with the message and returns
 * an empty object, so the test goes on and later checks may fail as a result. Documents get
 * today's date where a helper sets one; to place a bill on another day, post it first and then
 * call bill_on. The free functions at the end turn rows into text for comparing.
 */
#pragma once
// Test fixture of the reports: the bill fixture's shop, medicines and actors, with helpers
// that run a report on a fixed business date, move documents to the dates a test is about,
// and post purchases and returns through the real operations. Test code only.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/purchases/purchase_posting.hpp"
#include "app/purchases/supplier_save.hpp"
#include "app/reports/report_runner.hpp"
#include "app/sales/bill_test_fixture.hpp"
#include "app/sales/return_posting.hpp"

namespace rv::app::testing {

class ReportsTest : public BillTest {
 protected:
  static ReportParams range(std::string from, std::string to) { return {std::move(from), std::move(to), {}, 0}; }

  // Hands back refusals as they are, for tests that expect one, while report() below treats a
  // refusal as a failure and runs as the admin.
  AppResult<ReportResult> run(std::string_view key, const ReportParams& params, const Actor& who) {
    return run_report_table_on(app(), who, key, params, today());
  }
  ReportResult report(std::string_view key, const ReportParams& params = {}) {
    auto r = run(key, params, admin_);
    EXPECT_TRUE(r) << key << ": " << refusal(r);
    return r ? *r : ReportResult{};
  }

  // Any statement with text arguments, e.g. to move a bill to another day.
  void sql(std::string_view statement, const std::vector<std::string>& args = {}) {
    // The lock is held until this function returns, and the statement, declared after it, is
    // destroyed before the lock is released.
    auto db = lock_db(app());
    auto stmt = (*db)->prepare_uncached(statement);
    // ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(stmt);
    // SQL parameters count from 1, so args[0] is bound to ?1.
    for (std::size_t i = 0; i < args.size(); ++i) stmt->bind(static_cast<int>(i + 1), std::string_view(args[i]));
    ASSERT_TRUE(stmt->run()) << statement;
  }
  void bill_on(const storage::RowId& bill, const std::string& date) {
    // The numbered parameters tie the id to ?1 and the date to ?2, although the date comes first
    // in the statement.
    sql("UPDATE sales SET bill_date = ?2 WHERE id = ?1", {bill.text(), date});
  }

  SaleDetail sell(BillInput in, const Actor& who) {
    auto posted = post(in, who);
    EXPECT_TRUE(posted) << refusal(posted);
    return posted ? *posted : SaleDetail{};
  }

  storage::SaleReturn give_back(const storage::RowId& sale_id, std::vector<ReturnLineInput> lines,
                                std::optional<domain::PaymentMode> mode = domain::PaymentMode::Cash) {
    // A fresh id for each call keeps two returns of the same sale separate. An empty `mode` is
    // passed on as no payment mode.
    ReturnArgs args{{storage::new_row_id(), sale_id, std::move(lines), "Not needed", mode, std::nullopt}};
    auto posted = post_return(app(), admin_, args);
    EXPECT_TRUE(posted) << refusal(posted);
    return posted ? *posted : storage::SaleReturn{};
  }

  storage::Supplier supplier(std::string name, std::string gstin = "") {
    SaveSupplierArgs in;
    in.input.name = std::move(name);
    in.input.gstin = std::move(gstin);
    auto saved = save_supplier_checked(app(), admin_, in);
    EXPECT_TRUE(saved) << refusal(saved);
    return saved ? *saved : storage::Supplier{};
  }

  PurchaseDetail buy(const storage::RowId& supplier_id, std::vector<PurchaseLineInput> lines) {
    PurchaseArgs args;
    args.input.request_id = storage::new_row_id();
    args.input.supplier_id = supplier_id;
    // The counter goes up before it is used, so the first purchase of a test is INV-1 and no two
    // share a number.
    args.input.invoice_no = "INV-" + std::to_string(++invoices_);
    args.input.invoice_date = today();
    args.input.lines = std::move(lines);
    auto posted = post_purchase(app(), admin_, args);
    EXPECT_TRUE(posted) << refusal(posted);
    return posted ? *posted : PurchaseDetail{};
  }

  // Expiry and MRP are fixed, so tests vary only the medicine, batch, quantity, rate and free
  // units.
  static PurchaseLineInput bought(const storage::RowId& medicine_id, std::string batch_no, std::int64_t qty,
                                  domain::Paise rate, std::int64_t free = 0) {
    PurchaseLineInput l;
    l.medicine_id = medicine_id;
    l.batch_no = std::move(batch_no);
    l.expiry = "12/30";
    l.mrp = 15000;
    l.qty = qty;
    l.free = free;
    l.rate = rate;
    return l;
  }

  // GoogleTest makes a new fixture object for each test, so the numbering starts again every time.
  int invoices_ = 0;
};

// A row as text for comparing: cells joined by "|", null as "~".
inline std::string row_text(const ReportRow& row) {
  std::string out;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out += '|';
    if (const auto* n = std::get_if<std::int64_t>(&row[i])) {
      out += std::to_string(*n);
    } else if (const auto* t = std::get_if<std::string>(&row[i])) {
      out += *t;
    } else if (const auto* r = std::get_if<double>(&row[i])) {
      // std::to_string writes six decimals, so 0.5 has to be expected as "0.500000".
      out += std::to_string(*r);
    } else {
      // The mark keeps a null apart from an empty text, which leaves nothing between the bars.
      out += '~';
    }
  }
  return out;
}

inline std::vector<std::string> rows_text(const ReportResult& r) {
  std::vector<std::string> out;
  // The totals are not among these rows; compare them separately with row_text(r.totals).
  for (const ReportRow& row : r.rows) out.push_back(row_text(row));
  return out;
}

}  // namespace rv::app::testing
