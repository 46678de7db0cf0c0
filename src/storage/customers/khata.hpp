#pragma once
// The khata as stored: a row as written, and the tables of the promises and reminders beside
// it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"

namespace rv::storage {

inline constexpr std::string_view kKhataTable = "khata";
inline constexpr std::string_view kKhataPromisesTable = "khata_promises";
inline constexpr std::string_view kKhataRemindersTable = "khata_reminders";

// The document that caused a row: 'sales' or 'sale_returns' and its id.
struct KhataRef {
  std::string entity;
  RowId id;
};

// One row as written.
struct KhataEntry {
  RowId customer_id;
  std::string entry_date;  // "%Y-%m-%d", the business date of the event
  domain::KhataKind kind = domain::KhataKind::Adjust;
  domain::Paise amount = 0;                 // never 0
  std::optional<domain::PaymentMode> mode;  // payments only; stored '' when none
  std::string note;
  std::optional<KhataRef> ref;
  std::optional<RowId> request_id;        // payments only
  std::optional<std::string> receipt_no;  // payments only
};

}  // namespace rv::storage
