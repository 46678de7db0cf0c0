#pragma once
// The wholesalers the shop buys from, as every purchasing screen sees them: the record read
// back with its ledger balance and latest posted purchase, the ten fields a supplier is saved
// from, and the supplier list's query and page.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/money.hpp"
#include "storage/identity.hpp"

namespace rv::storage {

struct Supplier {
  RowId id;
  std::string name;
  std::string contact_person;
  std::string phone;
  std::string email;
  std::string address;
  std::string gstin;
  std::string state_code;
  std::string dl_no;
  std::int64_t credit_days = 0;
  std::string notes;
  bool active = true;
  std::int64_t version = 0;
  domain::Paise balance = 0;  // sum of the supplier ledger; positive: the shop owes them
  std::optional<std::string> last_purchase_at;  // latest received_date of a posted bill

  bool operator==(const Supplier&) const = default;
};

// A supplier as the screen sends it; absent keys arrive as empty texts and 0.
struct SupplierFields {
  std::string name{};
  std::string contact_person{};
  std::string phone{};
  std::string email{};
  std::string address{};
  std::string gstin{};
  std::string state_code{};
  std::string dl_no{};
  std::int64_t credit_days = 0;
  std::string notes{};
};

// The supplier being edited and the version the user saw.
struct SupplierKey {
  RowId id;
  std::int64_t version = 0;
};

struct SupplierQuery {
  std::string q{};
  bool dues_only = false;
  bool include_inactive = false;
  std::int64_t limit = 0;   // clamped to 1..500
  std::int64_t offset = 0;  // negative acts as 0
};

struct SupplierPage {
  std::vector<Supplier> rows;
  std::int64_t total = 0;       // suppliers matching the filter
  domain::Paise total_due = 0;  // every positive balance in the ledger, whatever the filter
  std::int64_t with_dues = 0;   // suppliers owed anything, whatever the filter
};

}  // namespace rv::storage
