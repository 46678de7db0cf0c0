#pragma once
// The rows of the Schedule H and H1 registers: every live line of those schedules on a live bill,
// cancelled bills included. Only reads; the caller holds a read connection.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

namespace rv::storage {

struct ScheduleLine {
  std::string sale_id;
  std::string bill_date;
  std::string bill_no;
  std::string patient;  // the patient's name, else the customer's
  std::string address;  // the patient's, else the customer's
  std::string prescriber_name;
  std::string prescriber_reg;
  std::string name;
  std::string schedule;
  std::string batch_no;
  std::int64_t units = 0;
  bool cancelled = false;
};

// The H1 and X lines (`h1`), else the H lines; by date, bill as made, line position.
StorageResult<std::vector<ScheduleLine>> load_schedule_lines(Db& db, std::string_view from, std::string_view to,
                                                             bool h1);

}  // namespace rv::storage
