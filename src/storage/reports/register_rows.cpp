/*
 * Lists the sold lines of chosen drug schedules with the bill, patient and prescriber details a
 * register needs, one row for each line. One function writes the SQL for a given list of
 * schedules, and the loader keeps two finished texts and picks one per call. Patient name and
 * address fall back to the customer's independently, so a row can pair a patient's name with the
 * customer's address.
 */
#include "storage/reports/register_rows.hpp"

#include <string>

#include <fmt/format.h>

#include "storage/reports/report_reads.hpp"

namespace rv::storage {

namespace register_rows {
using namespace row;

// Over bills s and their lines l.
constexpr auto kScheduleLine = row_layout(
    col<Text>("s.id", &ScheduleLine::sale_id),
    col<Text>("s.bill_date", &ScheduleLine::bill_date),
    col<Text>("s.bill_no", &ScheduleLine::bill_no),
    col<Text>("CASE WHEN s.patient_name <> '' THEN s.patient_name ELSE s.customer_name END", &ScheduleLine::patient),
    col<Text>("CASE WHEN s.patient_address <> '' THEN s.patient_address ELSE s.customer_address END",
              &ScheduleLine::address),
    col<Text>("s.prescriber_name", &ScheduleLine::prescriber_name),
    col<Text>("s.prescriber_reg", &ScheduleLine::prescriber_reg),
    col<Text>("l.name", &ScheduleLine::name),
    col<Text>("l.schedule", &ScheduleLine::schedule),
    col<Text>("l.batch_no", &ScheduleLine::batch_no),
    col<I64>("l.units", &ScheduleLine::units),
    col<Bool>("s.status <> 'posted'", &ScheduleLine::cancelled));

// `schedules` goes into the SQL as it stands, already quoted and separated by commas, because one
// bound parameter can't stand for a list. Pass only fixed text from the code, never input.
std::string schedule_lines_sql(std::string_view schedules) {
  return fmt::format(
      "SELECT {}\n"
      "FROM sales s CROSS JOIN sale_lines l ON l.sale_id = s.id\n"
      "WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.deleted_at IS NULL AND l.deleted_at IS NULL\n"
      "  AND l.schedule IN ({})\n"
      "ORDER BY s.bill_date, s.created_at, l.position",
      row::select_list(kScheduleLine), schedules);
}

}  // namespace register_rows

StorageResult<std::vector<ScheduleLine>> load_schedule_lines(Db& db, std::string_view from, std::string_view to,
                                                             bool h1) {
  static const std::string h1_sql = register_rows::schedule_lines_sql("'H1', 'X'");
  static const std::string h_sql = register_rows::schedule_lines_sql("'H'");
  // A bill with an H line and an H1 line appears in both registers, each time with just the
  // matching line.
  return report_reads::report_rows(db, h1 ? h1_sql : h_sql, register_rows::kScheduleLine, from, to);
}

}  // namespace rv::storage
