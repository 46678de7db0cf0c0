#pragma once
// The eighteen fields a user states about a medicine: one table that the wire reader, the
// Medicine writer and the change list all expand, and the check every source passes through
// (the medicine dialog, the starter catalogue, a stock sheet) before anything is stored.
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "storage/medicines/medicine.hpp"

// X(kind, key) in declaration order; kinds are those of app/wire/reader.hpp.
#define RV_MEDICINE_FIELDS(X)     \
  X(Text, name)                   \
  X(Text, manufacturer)           \
  X(Text, salt)                   \
  X(Text, category)               \
  X(Text, product_type)           \
  X(Text, storage)                \
  X(Enum<domain::Schedule>, schedule) \
  X(Text, pack_unit)              \
  X(Text, pack_label)             \
  X(I64, pack_size)               \
  X(Text, loose_unit)             \
  X(Flag, sell_loose)             \
  X(Text, hsn)                    \
  X(U32, gst_rate_bp)             \
  X(Text, barcode)                \
  X(Text, sku)                    \
  X(Text, rack)                   \
  X(I64, reorder_units)

namespace rv::app {

using storage::MedicineFields;

// The cleaned record, or a Validation error with the first problem, in this order: name
// (200, "Name"; its matching key must not be empty: "Medicine name is required"), pack size
// 1..10000, reorder level not negative, loose unit (20), sell_loose only from a pack of 2 and
// then with a loose unit, barcode (every white-space character removed, at most 64 bytes),
// pack unit (20), product type (40), manufacturer (200), composition (500), category (100),
// product type "medicine" when empty, storage (60), pack unit "strip" when empty, pack label
// (100), HSN, GST rate, SKU (100), rack (100). Texts are cleaned by clean_text_field and
// measured in characters. Reads nothing, writes nothing.
AppResult<MedicineFields> check_medicine_fields(MedicineFields fields);

// The keys of the fields whose values differ (texts byte for byte), in declaration order.
std::vector<std::string> changed_medicine_fields(const MedicineFields& stored,
                                                 const MedicineFields& cleaned);

}  // namespace rv::app
