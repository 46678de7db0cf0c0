#pragma once
// The rows of the sales reports over a range of days: bills, days, medicines, margin,
// customers, prescribers, staff and returns. Each only reads; the caller holds a read connection.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

namespace rv::storage {

// A live bill; a cancelled one has its amounts as 0.
struct SalesRegisterRow {
  std::string sale_id;
  std::string bill_no;
  std::string bill_date;
  std::string party;  // the customer's name, else the patient's
  std::string customer_gstin;
  std::int64_t items = 0;  // live lines
  std::int64_t taxable = 0;
  std::int64_t gst = 0;
  std::int64_t total = 0;
  std::int64_t paid = 0;
  std::int64_t credit = 0;
  bool cancelled = false;
};

// A day with posted bills or returns.
struct SalesDay {
  std::string date;
  std::int64_t bills = 0;
  std::int64_t sales = 0;
  std::int64_t returns = 0;
  std::int64_t returned = 0;
  std::int64_t net = 0;
};

// A medicine on posted bills.
struct MedicineSales {
  std::string name;  // from the line holding the first maker
  std::string maker;
  std::int64_t bills = 0;
  std::int64_t units = 0;
  std::int64_t returned_units = 0;
  std::int64_t value = 0;  // net of returns
};

// A medicine kept after its returns, with its sale before tax and its cost.
struct MedicineMargin {
  std::string name;
  std::int64_t units = 0;  // net of returns
  std::int64_t sale = 0;
  std::int64_t cost = 0;  // lines without a cost count as 0
  std::int64_t unknown_costs = 0;
};

struct CustomerSales {
  std::string customer_id;
  std::string name;
  std::string phone;
  std::int64_t bills = 0;
  std::int64_t billed = 0;
  std::int64_t credit = 0;
  std::int64_t due = 0;  // the whole khata now
};

// Bills grouped by the prescriber's name, whatever its case.
struct PrescriberSales {
  std::string name;  // from the bill holding the greatest registration
  std::string reg_no;
  std::int64_t bills = 0;
  std::int64_t billed = 0;
  std::int64_t schedule_lines = 0;
};

// Live bills grouped by who made them.
struct UserSales {
  std::optional<std::string> display_name;  // none when the user is unknown
  std::int64_t bills = 0;                   // posted
  std::int64_t billed = 0;
  std::int64_t cash = 0;
  std::int64_t cancelled = 0;
};

struct ReturnsRegisterRow {
  std::string sale_id;
  std::string return_no;
  std::string return_date;
  std::string bill_no;
  std::string party;
  std::string reason;
  std::int64_t total = 0;
  std::int64_t refunded = 0;
  std::int64_t to_khata = 0;
  std::string refund_mode;  // "cash", "upi", "card" or ""
};

// By date, then as made.
StorageResult<std::vector<SalesRegisterRow>> load_sales_register(Db& db, std::string_view from, std::string_view to);
// In date order.
StorageResult<std::vector<SalesDay>> load_sales_days(Db& db, std::string_view from, std::string_view to);
// Highest value first.
StorageResult<std::vector<MedicineSales>> load_sales_by_medicine(Db& db, std::string_view from, std::string_view to);
// Highest sale first; medicines returned whole are left out.
StorageResult<std::vector<MedicineMargin>> load_margins(Db& db, std::string_view from, std::string_view to);
// Highest billed first.
StorageResult<std::vector<CustomerSales>> load_sales_by_customer(Db& db, std::string_view from, std::string_view to);
StorageResult<std::vector<PrescriberSales>> load_sales_by_prescriber(Db& db, std::string_view from,
                                                                    std::string_view to);
StorageResult<std::vector<UserSales>> load_sales_by_user(Db& db, std::string_view from, std::string_view to);
// By date, then as made.
StorageResult<std::vector<ReturnsRegisterRow>> load_returns_register(Db& db, std::string_view from,
                                                                    std::string_view to);

}  // namespace rv::storage
