#pragma once
// The rows of the money reports: takings by mode per day, khata dues, supplier dues. Each only
// reads; the caller holds a read connection.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

namespace rv::storage {

// One day's takings: bills' payments by mode, khata collected, refunds.
struct PaymentMixDay {
  std::string date;
  std::int64_t cash = 0;
  std::int64_t upi = 0;
  std::int64_t card = 0;
  std::int64_t credit = 0;
  std::int64_t collected = 0;
  std::int64_t refunded = 0;
};

// A live customer who owes.
struct KhataDue {
  std::string customer_id;
  std::string name;
  std::string phone;
  std::int64_t due = 0;
  std::int64_t credit_limit = 0;
  std::optional<std::string> last_bill;  // date of the last posted bill
  std::optional<std::string> last_paid;  // date of the last khata payment
};

// A live supplier the shop owes.
struct SupplierDue {
  std::string supplier_id;
  std::string name;
  std::string phone;
  std::int64_t due = 0;
  std::int64_t credit_days = 0;
  std::optional<std::string> last_paid;
};

// Every day from `from` to `to` with a bill payment, a khata payment or a refund, in date order.
StorageResult<std::vector<PaymentMixDay>> load_payment_mix_days(Db& db, std::string_view from, std::string_view to);
// Those who owe, most owed first.
StorageResult<std::vector<KhataDue>> load_khata_dues(Db& db);
StorageResult<std::vector<SupplierDue>> load_supplier_dues(Db& db);

}  // namespace rv::storage
