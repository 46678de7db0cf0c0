/*
 * Reads the money taken per day over a range, and what customers owe and suppliers are owed at the
 * time of the call. Each loader builds its SQL once, in a function static, from a row layout's
 * column list, then hands the same layout to report_rows to read the rows, so the selected columns
 * and the record's fields keep one order. The daily query binds a first and a last day; the two
 * due queries take no dates and give no history.
 */
#include "storage/reports/money_report_rows.hpp"

#include <string>

#include <fmt/format.h>

#include "storage/reports/report_reads.hpp"

namespace rv::storage {

namespace money_report_rows {
using namespace row;

// Over the days (days.d) and the day's payments (p), khata payments (k) and refunds (r).
constexpr auto kPaymentMixDay = row_layout(
    col<Text>("days.d", &PaymentMixDay::date),
    col<I64>("coalesce(p.cash, 0)", &PaymentMixDay::cash),
    col<I64>("coalesce(p.upi, 0)", &PaymentMixDay::upi),
    col<I64>("coalesce(p.card, 0)", &PaymentMixDay::card),
    col<I64>("coalesce(p.credit, 0)", &PaymentMixDay::credit),
    col<I64>("coalesce(k.v, 0)", &PaymentMixDay::collected),
    col<I64>("coalesce(r.v, 0)", &PaymentMixDay::refunded));

// Over customers c and their balance b.
constexpr auto kKhataDue = row_layout(
    col<Text>("c.id", &KhataDue::customer_id),
    col<Text>("c.name", &KhataDue::name),
    col<Text>("c.phone", &KhataDue::phone),
    col<I64>("b.due", &KhataDue::due),
    col<I64>("c.credit_limit", &KhataDue::credit_limit),
    col<OptText>("(SELECT max(s.bill_date) FROM sales s WHERE s.customer_id = c.id AND s.status = 'posted')",
                 &KhataDue::last_bill),
    col<OptText>("(SELECT max(k.entry_date) FROM khata k WHERE k.customer_id = c.id AND k.kind = 'payment')",
                 &KhataDue::last_paid));

// Over suppliers s and their balance b.
constexpr auto kSupplierDue = row_layout(
    col<Text>("s.id", &SupplierDue::supplier_id),
    col<Text>("s.name", &SupplierDue::name),
    col<Text>("s.phone", &SupplierDue::phone),
    col<I64>("b.due", &SupplierDue::due),
    col<I64>("s.credit_days", &SupplierDue::credit_days),
    col<OptText>("(SELECT max(l.entry_date) FROM supplier_ledger l WHERE l.supplier_id = s.id "
                 "AND l.kind = 'payment')",
                 &SupplierDue::last_paid));

}  // namespace money_report_rows

// Bill payments, khata payments and refunds are each summed per day before they are joined, since
// joining the raw rows would multiply the amounts. The UNION of their dates lists a day once
// however many of the three have it. The LEFT JOINs leave a missing side null, which the layout
// turns into 0: a day with nothing but a refund of 500 gives refunded 500 and 0 in the other
// amounts.
StorageResult<std::vector<PaymentMixDay>> load_payment_mix_days(Db& db, std::string_view from, std::string_view to) {
  // Khata payments are negated, so entries of -300 and -200 show as 500 collected. CROSS JOIN
  // makes SQLite walk the bills first and look up the payments of each. A payment in a mode other
  // than the four adds to no column, though its day is still listed.
  static const std::string sql = fmt::format(
      "WITH p AS (SELECT s.bill_date AS d,\n"
      "             sum(CASE WHEN p.mode = 'cash' THEN p.amount ELSE 0 END) AS cash,\n"
      "             sum(CASE WHEN p.mode = 'upi' THEN p.amount ELSE 0 END) AS upi,\n"
      "             sum(CASE WHEN p.mode = 'card' THEN p.amount ELSE 0 END) AS card,\n"
      "             sum(CASE WHEN p.mode = 'credit' THEN p.amount ELSE 0 END) AS credit\n"
      "           FROM sales s CROSS JOIN sale_payments p ON p.sale_id = s.id\n"
      "           WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.status = 'posted' AND s.deleted_at IS NULL\n"
      "             AND p.deleted_at IS NULL\n"
      "           GROUP BY s.bill_date),\n"
      "     k AS (SELECT entry_date AS d, -sum(amount) AS v FROM khata\n"
      "           WHERE entry_date BETWEEN ?1 AND ?2 AND kind = 'payment' GROUP BY entry_date),\n"
      "     r AS (SELECT return_date AS d, sum(refunded) AS v FROM sale_returns\n"
      "           WHERE return_date BETWEEN ?1 AND ?2 AND deleted_at IS NULL GROUP BY return_date),\n"
      "     days AS (SELECT d FROM p UNION SELECT d FROM k UNION SELECT d FROM r)\n"
      "SELECT {}\n"
      "FROM days LEFT JOIN p ON p.d = days.d LEFT JOIN k ON k.d = days.d LEFT JOIN r ON r.d = days.d\n"
      "ORDER BY days.d",
      row::select_list(money_report_rows::kPaymentMixDay));
  return report_reads::report_rows(db, sql, money_report_rows::kPaymentMixDay, from, to);
}

// Only balances above 0 pass the inner query, so a customer at 0 or below is left out. The
// customer id breaks ties, which keeps equal dues in the same order from call to call.
StorageResult<std::vector<KhataDue>> load_khata_dues(Db& db) {
  static const std::string sql = fmt::format(
      "SELECT {}\n"
      "FROM (SELECT customer_id, balance AS due FROM customer_balances WHERE balance > 0) b\n"
      "JOIN customers c ON c.id = b.customer_id\n"
      "WHERE c.deleted_at IS NULL\n"
      "ORDER BY b.due DESC, b.customer_id",
      row::select_list(money_report_rows::kKhataDue));
  return report_reads::report_rows(db, sql, money_report_rows::kKhataDue);
}

StorageResult<std::vector<SupplierDue>> load_supplier_dues(Db& db) {
  // The due is summed over the whole ledger of a supplier: entries of 1000 and -400 leave 600,
  // while 400 and -400 come to 0 and HAVING drops the supplier.
  static const std::string sql = fmt::format(
      "SELECT {}\n"
      "FROM (SELECT supplier_id, sum(amount) AS due FROM supplier_ledger GROUP BY supplier_id HAVING due > 0) b\n"
      "JOIN suppliers s ON s.id = b.supplier_id\n"
      "WHERE s.deleted_at IS NULL\n"
      "ORDER BY b.due DESC",
      row::select_list(money_report_rows::kSupplierDue));
  return report_reads::report_rows(db, sql, money_report_rows::kSupplierDue);
}

}  // namespace rv::storage
