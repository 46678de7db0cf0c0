/*
 * Checks the date conversion at both ends of its range and around midnight.
 */
#include "sheets/cell_text.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace rv::sheets {
namespace {

// 45,747.9995 is about 43 seconds before midnight, inside the one-minute tolerance, so it lands on
// the next day, while noon stays on its own.
TEST(SpreadsheetSerialDate, Table) {
  const struct {
    double serial;
    const char* want;  // nullptr: none
  } cases[] = {
      {1, "1899-12-31"},        {45'747, "2025-03-31"},    {45'747.9995, "2025-04-01"},
      {45'747.5, "2025-03-31"}, {2'958'465, "9999-12-31"}, {0.5, nullptr},
      {0.999, nullptr},         {2'958'466, nullptr},      {std::nan(""), nullptr},
  };
  for (const auto& c : cases) {
    const auto got = spreadsheet_serial_date(c.serial);
    if (c.want) {
      EXPECT_EQ(got ? domain::format_date(*got) : "<none>", c.want) << c.serial;
    } else {
      EXPECT_FALSE(got) << c.serial;
    }
  }
}

}  // namespace
}  // namespace rv::sheets
