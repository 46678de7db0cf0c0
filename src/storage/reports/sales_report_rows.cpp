/*
 * Reads the sales reports of a range of days: the bill and return registers, and the sales summed
 * by day, customer, prescriber and user. Each loader formats its SQL once from a row layout and
 * reads the rows through the same layout, with the first and last day bound as ?1 and ?2. Bills
 * are placed by bill date and returns by return date. Where cancelled bills are listed or counted,
 * the columns test the status and give them no amounts; elsewhere the WHERE clause leaves them
 * out. The totals by customer, prescriber and user don't subtract returns.
 */
#include "storage/reports/sales_report_rows.hpp"

#include <string>

#include <fmt/format.h>

#include "storage/reports/report_reads.hpp"

namespace rv::storage {

namespace sales_report_rows {
using namespace row;

// The party of a bill `s`: the customer's name, else the patient's.
constexpr std::string_view kBillParty = "CASE WHEN s.customer_name <> '' THEN s.customer_name ELSE s.patient_name END";

// Over sales s.
constexpr auto kRegisterRow = row_layout(
    col<Text>("s.id", &SalesRegisterRow::sale_id),
    col<Text>("s.bill_no", &SalesRegisterRow::bill_no),
    col<Text>("s.bill_date", &SalesRegisterRow::bill_date),
    col<Text>(kBillParty, &SalesRegisterRow::party),
    col<Text>("s.customer_gstin", &SalesRegisterRow::customer_gstin),
    col<I64>("(SELECT count(*) FROM sale_lines l WHERE l.sale_id = s.id AND l.deleted_at IS NULL)",
             &SalesRegisterRow::items),
    col<I64>("CASE WHEN s.status = 'posted' THEN s.taxable ELSE 0 END", &SalesRegisterRow::taxable),
    col<I64>("CASE WHEN s.status = 'posted' THEN s.cgst + s.sgst + s.igst ELSE 0 END", &SalesRegisterRow::gst),
    col<I64>("CASE WHEN s.status = 'posted' THEN s.grand_total ELSE 0 END", &SalesRegisterRow::total),
    col<I64>("CASE WHEN s.status = 'posted' THEN s.paid ELSE 0 END", &SalesRegisterRow::paid),
    col<I64>("CASE WHEN s.status = 'posted' THEN s.credit ELSE 0 END", &SalesRegisterRow::credit),
    col<Bool>("s.status <> 'posted'", &SalesRegisterRow::cancelled));

// Over the days (days.d), their bills (b) and returns (r).
constexpr auto kDay = row_layout(
    col<Text>("days.d", &SalesDay::date),
    col<I64>("coalesce(b.n, 0)", &SalesDay::bills),
    col<I64>("coalesce(b.v, 0)", &SalesDay::sales),
    col<I64>("coalesce(r.n, 0)", &SalesDay::returns),
    col<I64>("coalesce(r.v, 0)", &SalesDay::returned),
    col<I64>("coalesce(b.v, 0) - coalesce(r.v, 0)", &SalesDay::net));

// Over bills s of customers c.
constexpr auto kByCustomer = row_layout(
    col<Text>("c.id", &CustomerSales::customer_id),
    col<Text>("c.name", &CustomerSales::name),
    col<Text>("c.phone", &CustomerSales::phone),
    col<I64>("count(*)", &CustomerSales::bills),
    col<I64>("sum(s.grand_total) AS billed", &CustomerSales::billed),
    col<I64>("sum(s.credit)", &CustomerSales::credit),
    col<I64>("coalesce((SELECT b.balance FROM customer_balances b WHERE b.customer_id = c.id), 0)",
             &CustomerSales::due));

// Over bills s grouped by prescriber; the bare s.prescriber_name comes from the bill holding
// max(s.prescriber_reg).
constexpr auto kByPrescriber = row_layout(
    col<Text>("s.prescriber_name", &PrescriberSales::name),
    col<Text>("max(s.prescriber_reg)", &PrescriberSales::reg_no),
    col<I64>("count(*)", &PrescriberSales::bills),
    col<I64>("sum(s.grand_total) AS billed", &PrescriberSales::billed),
    col<I64>("sum((SELECT count(*) FROM sale_lines l\n"
             "       WHERE l.sale_id = s.id AND l.deleted_at IS NULL AND l.schedule <> ''))",
             &PrescriberSales::schedule_lines));

// Over bills s and their makers u.
constexpr auto kByUser = row_layout(
    col<OptText>("u.display_name", &UserSales::display_name),
    col<I64>("sum(s.status = 'posted')", &UserSales::bills),
    col<I64>("sum(CASE WHEN s.status = 'posted' THEN s.grand_total ELSE 0 END) AS billed", &UserSales::billed),
    col<I64>("sum(CASE WHEN s.status = 'posted' THEN coalesce((SELECT sum(p.amount) FROM sale_payments p\n"
             "      WHERE p.sale_id = s.id AND p.deleted_at IS NULL AND p.mode = 'cash'), 0) ELSE 0 END)",
             &UserSales::cash),
    col<I64>("sum(s.status = 'cancelled')", &UserSales::cancelled));

// Over returns r of bills s.
constexpr auto kReturn = row_layout(
    col<Text>("r.sale_id", &ReturnsRegisterRow::sale_id),
    col<Text>("r.return_no", &ReturnsRegisterRow::return_no),
    col<Text>("r.return_date", &ReturnsRegisterRow::return_date),
    col<Text>("s.bill_no", &ReturnsRegisterRow::bill_no),
    col<Text>(kBillParty, &ReturnsRegisterRow::party),
    col<Text>("r.reason", &ReturnsRegisterRow::reason),
    col<I64>("r.total", &ReturnsRegisterRow::total),
    col<I64>("r.refunded", &ReturnsRegisterRow::refunded),
    col<I64>("r.to_khata", &ReturnsRegisterRow::to_khata),
    col<Text>("r.refund_mode", &ReturnsRegisterRow::refund_mode));

}  // namespace sales_report_rows

// Cancelled bills are kept, with their money columns as 0, since the WHERE clause doesn't test the
// status. The item count has no such condition: a cancelled bill of 3 live lines still shows 3
// items beside a total of 0.
StorageResult<std::vector<SalesRegisterRow>> load_sales_register(Db& db, std::string_view from, std::string_view to) {
  static const std::string sql = fmt::format(
      "SELECT {}\n"
      "FROM sales s WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.deleted_at IS NULL\n"
      "ORDER BY s.bill_date, s.created_at",
      row::select_list(sales_report_rows::kRegisterRow));
  return report_reads::report_rows(db, sql, sales_report_rows::kRegisterRow, from, to);
}

// Bills and returns are each reduced to one row per day before the join, so a day with 4 bills and
// 2 returns isn't counted 8 times. UNION also removes duplicate dates; UNION ALL would list a day
// twice when it has both. Bills of 1000 and returns of 300 on a day give net 700, and a day with
// only those returns gives net -300.
StorageResult<std::vector<SalesDay>> load_sales_days(Db& db, std::string_view from, std::string_view to) {
  static const std::string sql = fmt::format(
      "WITH b AS (SELECT bill_date AS d, count(*) AS n, sum(grand_total) AS v FROM sales\n"
      "           WHERE bill_date BETWEEN ?1 AND ?2 AND status = 'posted' AND deleted_at IS NULL\n"
      "           GROUP BY bill_date),\n"
      "     r AS (SELECT return_date AS d, count(*) AS n, sum(total) AS v FROM sale_returns\n"
      "           WHERE return_date BETWEEN ?1 AND ?2 AND deleted_at IS NULL GROUP BY return_date),\n"
      "     days AS (SELECT d FROM b UNION SELECT d FROM r)\n"
      "SELECT {}\n"
      "FROM days LEFT JOIN b ON b.d = days.d LEFT JOIN r ON r.d = days.d ORDER BY days.d",
      row::select_list(sales_report_rows::kDay));
  // Both ends of the range are included. A day without bills or returns gets no row, so a caller
  // that needs an unbroken run of days has to fill the gaps.
  return report_reads::report_rows(db, sql, sales_report_rows::kDay, from, to);
}

// The inner join leaves out bills with no matching customer, so these rows need not add up to the
// sales of the range. Deleted customers are not filtered out. `due` is the customer's balance at
// the time of the call, whatever the range, and 0 when there is no balance row.
StorageResult<std::vector<CustomerSales>> load_sales_by_customer(Db& db, std::string_view from, std::string_view to) {
  static const std::string sql = fmt::format(
      "SELECT {}\n"
      "FROM sales s JOIN customers c ON c.id = s.customer_id\n"
      "WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.status = 'posted' AND s.deleted_at IS NULL\n"
      "GROUP BY c.id ORDER BY billed DESC",
      row::select_list(sales_report_rows::kByCustomer));
  return report_reads::report_rows(db, sql, sales_report_rows::kByCustomer, from, to);
}

// Names that differ only in the case of ASCII letters form one group. The name shown relies on
// SQLite's rule that a bare column comes from the row holding the max() when the query has a
// single min() or max(): of two bills with registration '' and '123', the second gives the name.
// Another min() or max() in kByPrescriber would undo that. INDEXED BY makes the statement fail to
// prepare if the index sales_date is gone or can't be used.
StorageResult<std::vector<PrescriberSales>> load_sales_by_prescriber(Db& db, std::string_view from,
                                                                    std::string_view to) {
  // The bills of a day as they were saved: the name a group shows is its first bill's of the
  // greatest registration number.
  static const std::string sql = fmt::format(
      "SELECT {}\n"
      "FROM sales s INDEXED BY sales_date\n"
      "WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.status = 'posted' AND s.deleted_at IS NULL\n"
      "  AND s.prescriber_name <> ''\n"
      "GROUP BY lower(s.prescriber_name) ORDER BY billed DESC",
      row::select_list(sales_report_rows::kByPrescriber));
  return report_reads::report_rows(db, sql, sales_report_rows::kByPrescriber, from, to);
}

// Bills are grouped by the stored creator id and the user is joined with LEFT JOIN, so bills whose
// user row is missing still count, with no display name. A user with only cancelled bills is
// listed too, with 0 billed.
StorageResult<std::vector<UserSales>> load_sales_by_user(Db& db, std::string_view from, std::string_view to) {
  // Cash is fetched by a subquery per bill instead of a join to the payments, which would repeat
  // the bill's total for each payment. A bill of 1000 paid with 600 cash and 400 by UPI adds 1000
  // to billed and 600 to cash; joined, it would add 2000 to billed.
  static const std::string sql = fmt::format(
      "SELECT {}\n"
      "FROM sales s LEFT JOIN users u ON u.id = s.created_by\n"
      "WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.deleted_at IS NULL\n"
      "GROUP BY s.created_by ORDER BY billed DESC",
      row::select_list(sales_report_rows::kByUser));
  return report_reads::report_rows(db, sql, sales_report_rows::kByUser, from, to);
}

// The bill is joined only for its number and party. Its date, status and deleted_at aren't tested,
// so a return made in the range is listed even when its bill is older or has been cancelled.
StorageResult<std::vector<ReturnsRegisterRow>> load_returns_register(Db& db, std::string_view from,
                                                                    std::string_view to) {
  static const std::string sql = fmt::format(
      "SELECT {}\n"
      "FROM sale_returns r JOIN sales s ON s.id = r.sale_id\n"
      "WHERE r.return_date BETWEEN ?1 AND ?2 AND r.deleted_at IS NULL\n"
      "ORDER BY r.return_date, r.created_at",
      row::select_list(sales_report_rows::kReturn));
  // The amounts come from the return as stored, and unlike in the sales register no status sets
  // them to 0.
  return report_reads::report_rows(db, sql, sales_report_rows::kReturn, from, to);
}

}  // namespace rv::storage
