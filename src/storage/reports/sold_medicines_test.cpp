// The medicine-wise sales and margins summed in code give what grouping the same lines in SQL
// gives: the bills of a day walked as they were saved, whatever their ids, a renamed medicine
// under the name of its first line, tied medicines by id, the greatest first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "storage/reports/sales_report_rows.hpp"
#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

constexpr const char* kDay1 = "2024-05-10";
constexpr const char* kDay2 = "2024-05-11";

// An id that sorts by its last digits.
std::string id_ending(int n) { return fmt::format("01900000-0000-7000-8000-{:012}", n); }

class SoldMedicinesTest : public testing::MigratedDbTest {
 protected:
  void bill(const std::string& id, const std::string& date, std::string_view status = "posted",
            std::optional<std::int64_t> deleted_at = std::nullopt) {
    put("sales", {{"id", id}, {"bill_date", date}, {"status", std::string(status)}, {"supply", "intra"},
                  {"deleted_at", deleted_at}});
  }
  struct Line {
    std::string bill;
    int medicine = 0;
    std::string name;
    std::string maker;
    std::int64_t units = 1;
    std::int64_t returned = 0;
    std::int64_t total = 0;
    std::optional<std::int64_t> cost = 100;
    std::optional<std::int64_t> deleted_at = std::nullopt;
  };
  void line(const Line& l) {
    put("sale_lines", {{"sale_id", l.bill}, {"position", ++position_}, {"medicine_id", id_ending(l.medicine)},
                       {"name", l.name}, {"manufacturer", l.maker}, {"pack_size", 10}, {"units", l.units},
                       {"returned_units", l.returned}, {"total", l.total}, {"taxable", l.total},
                       {"cost", l.cost}, {"deleted_at", l.deleted_at}});
  }

  // The grouping in SQL over the bills as they were saved.
  std::vector<std::string> grouped(std::string_view select, std::string_view rest) {
    auto stmt = db_.prepare_uncached(fmt::format(
        "SELECT {} FROM sales s INDEXED BY sales_date CROSS JOIN sale_lines l ON l.sale_id = s.id "
        "WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.status = 'posted' AND s.deleted_at IS NULL "
        "AND l.deleted_at IS NULL GROUP BY l.medicine_id {}",
        select, rest));
    EXPECT_TRUE(stmt);
    stmt->bind_all(kDay1, kDay2);
    std::vector<std::string> rows;
    while (*stmt->step()) {
      std::string row;
      for (int c = 0; c < stmt->column_count(); ++c) row += (c ? "|" : "") + stmt->text(c);
      rows.push_back(row);
    }
    return rows;
  }

  int position_ = 0;
};

TEST_F(SoldMedicinesTest, SumsAsTheGroupingInSqlDoes) {
  // Saved in this order on one day, the later bill with the smaller id.
  const std::string first = id_ending(900), second = id_ending(100), next_day = id_ending(500);
  bill(first, kDay1);
  bill(second, kDay1);
  bill(next_day, kDay2);
  // Renamed between the bills; the next day under another maker.
  line({first, 1, "Crocin", "GSK", 2, 0, 4000});
  line({second, 1, "Crocin Advance", "GSK", 1, 0, 2000});
  line({next_day, 1, "Crocin A", "Abbott", 1, 1, 2000, std::nullopt});
  // Twice on one bill, from two batches.
  line({first, 2, "Dolo 650", "Micro", 3, 0, 3000});
  line({first, 2, "Dolo 650", "Micro", 1, 0, 1000});
  // Two at the same value, and one returned whole.
  line({second, 3, "Azee", "Alembic", 1, 0, 2500});
  line({next_day, 4, "Zifi", "FDC", 1, 0, 2500});
  line({next_day, 5, "Pan 40", "Alkem", 2, 2, 900});
  // Left out: a removed line, a removed bill, a cancelled one and one of another day.
  line({second, 6, "Removed line", "X", 1, 0, 9999, 100, 7});
  const std::string removed = id_ending(1), cancelled = id_ending(2), later = id_ending(3);
  bill(removed, kDay1, "posted", 7);
  bill(cancelled, kDay1, "cancelled");
  bill(later, "2024-05-12");
  for (const std::string& b : {removed, cancelled, later}) line({b, 7, "Elsewhere", "X", 1, 0, 9999});

  auto items = load_sales_by_medicine(db_, kDay1, kDay2);
  ASSERT_TRUE(items);
  std::vector<std::string> item_rows;
  for (const MedicineSales& m : *items) {
    item_rows.push_back(fmt::format("{}|{}|{}|{}|{}|{}", m.name, m.maker, m.bills, m.units, m.returned_units, m.value));
  }
  EXPECT_EQ(item_rows, grouped("l.name, min(l.manufacturer), count(DISTINCT l.sale_id), sum(l.units), "
                               "sum(l.returned_units), sum(l.total * (l.units - l.returned_units) / l.units) AS value",
                               "ORDER BY value DESC"));
  EXPECT_EQ(item_rows, (std::vector<std::string>{"Crocin A|Abbott|3|4|1|6000", "Dolo 650|Micro|1|4|0|4000",
                                                 "Zifi|FDC|1|1|0|2500", "Azee|Alembic|1|1|0|2500",
                                                 "Pan 40|Alkem|1|2|2|0"}));

  auto margins = load_margins(db_, kDay1, kDay2);
  ASSERT_TRUE(margins);
  std::vector<std::string> margin_rows;
  for (const MedicineMargin& m : *margins) {
    margin_rows.push_back(fmt::format("{}|{}|{}|{}|{}", m.name, m.units, m.sale, m.cost, m.unknown_costs));
  }
  EXPECT_EQ(margin_rows,
            grouped("l.name, sum(l.units - l.returned_units) AS net, sum(l.taxable * (l.units - l.returned_units) / "
                    "l.units) AS sale, sum(coalesce(l.cost * (l.units - l.returned_units) / l.pack_size, 0)), "
                    "sum(l.cost IS NULL)",
                    "HAVING net > 0 ORDER BY sale DESC"));
  EXPECT_EQ(margin_rows, (std::vector<std::string>{"Crocin|3|6000|30|1", "Dolo 650|4|4000|40|0", "Zifi|1|2500|10|0",
                                                   "Azee|1|2500|10|0"}));
}

}  // namespace
}  // namespace rv::storage
