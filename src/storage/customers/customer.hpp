#pragma once
// The shop's customers as every screen and every other area sees them: the record read back
// with its khata balance, latest posted bill and latest reminder, the seven fields a customer
// is saved from, and the customer list's query and page.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/money.hpp"
#include "storage/identity.hpp"

namespace rv::storage {

struct Customer {
  RowId id;
  std::string name;
  std::string phone;  // digits only, or empty
  std::string address;
  std::string gstin;
  std::string state_code;
  domain::Paise credit_limit = 0;  // 0: no limit
  std::string notes;
  bool active = true;
  std::int64_t version = 0;
  domain::Paise balance = 0;                     // sum of the khata; positive: they owe the shop
  std::optional<std::int64_t> last_bill_at;      // UTC ms of the latest posted bill
  std::optional<std::int64_t> last_reminded_at;  // UTC ms of the latest reminder

  bool operator==(const Customer&) const = default;
};

// A customer as the screen sends it; absent keys arrive as empty texts and 0.
struct CustomerFields {
  std::string name;
  std::string phone;
  std::string address;
  std::string gstin;
  std::string state_code;
  domain::Paise credit_limit = 0;
  std::string notes;
};

// The customer being edited and the version the user saw.
struct CustomerKey {
  RowId id;
  std::int64_t version = 0;
};

struct CustomerQuery {
  std::string q;
  bool dues_only = false;
  std::int64_t limit = 0;   // clamped to 1..500
  std::int64_t offset = 0;  // negative acts as 0
};

struct CustomerPage {
  std::vector<Customer> rows;
  std::int64_t total = 0;       // customers matching the filter
  domain::Paise total_due = 0;  // every positive balance in the khata, whatever the filter
  std::int64_t with_dues = 0;   // customers who owe anything, whatever the filter
};

}  // namespace rv::storage
