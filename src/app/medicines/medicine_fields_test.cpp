/*
 * Checks the refusals, the cleaning and the change list of medicine fields, without a database.
 * The refusal cases each start from one record that passes, so an unexpected message points to
 * what the case changed. Some limits are tried from both sides: a name of 201 characters is
 * refused in one test and one of 200 accepted in another.
 */
#include "app/medicines/medicine_fields.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace rv::app {
namespace {

// The smallest record the tests need: a name and a pack size. The other fields keep their
// defaults, which must pass the check.
MedicineFields valid() {
  MedicineFields f;
  f.name = "Dolo 650";
  f.pack_size = 15;
  return f;
}

// Most rows break one field. "name before pack size" breaks two and so pins the order. The row for
// loose sale without a unit name also needs a pack of at least 2, since a smaller one would clear
// sell_loose and pass. GST rates are in hundredths of a percent: 1000 is reported as 10%.
TEST(CheckMedicineFields, RefusalsInOrder) {
  struct Case {
    const char* name;
    std::function<void(MedicineFields&)> change;
    const char* want;
  } const cases[] = {
      {"empty name", [](auto& f) { f.name = ""; }, "Medicine name is required"},
      {"spaces only", [](auto& f) { f.name = "   "; }, "Medicine name is required"},
      {"hyphens only", [](auto& f) { f.name = "---"; }, "Medicine name is required"},
      {"plus signs only", [](auto& f) { f.name = "++"; }, "Medicine name is required"},
      {"name of 201", [](auto& f) { f.name = std::string(201, 'a'); }, "Name is too long (max 200)"},
      {"name before pack size", [](auto& f) { f.name = ""; f.pack_size = 0; }, "Medicine name is required"},
      {"pack 0", [](auto& f) { f.pack_size = 0; }, "Pack size must be between 1 and 10000"},
      {"pack 10001", [](auto& f) { f.pack_size = 10001; }, "Pack size must be between 1 and 10000"},
      {"negative reorder", [](auto& f) { f.reorder_units = -1; }, "Reorder level can't be negative"},
      {"loose unit of 21", [](auto& f) { f.loose_unit = std::string(21, 't'); }, "Loose unit is too long (max 20)"},
      {"loose without a unit name",
       [](auto& f) { f.pack_size = 10; f.sell_loose = true; f.loose_unit = "  "; },
       "Say what one loose unit is called (tablet, capsule, ml) to sell loose"},
      {"65-digit barcode", [](auto& f) { f.barcode = std::string(65, '1'); }, "Barcode is too long"},
      {"pack unit of 21", [](auto& f) { f.pack_unit = std::string(21, 'p'); }, "Pack unit is too long (max 20)"},
      {"product type of 41", [](auto& f) { f.product_type = std::string(41, 'p'); }, "Product type is too long (max 40)"},
      {"maker of 201", [](auto& f) { f.manufacturer = std::string(201, 'm'); }, "Manufacturer is too long (max 200)"},
      {"composition of 501", [](auto& f) { f.salt = std::string(501, 's'); }, "Composition is too long (max 500)"},
      {"category of 101", [](auto& f) { f.category = std::string(101, 'c'); }, "Category is too long (max 100)"},
      {"storage of 61", [](auto& f) { f.storage = std::string(61, 's'); }, "Storage is too long (max 60)"},
      {"pack label of 101", [](auto& f) { f.pack_label = std::string(101, 'p'); }, "Pack is too long (max 100)"},
      {"five-digit HSN", [](auto& f) { f.hsn = "30049"; }, "HSN code must be 4, 6 or 8 digits"},
      {"GST 10%", [](auto& f) { f.gst_rate_bp = 1000; }, "GST 10% is not a valid rate"},
      {"GST 15%", [](auto& f) { f.gst_rate_bp = 1500; }, "GST 15% is not a valid rate"},
      {"SKU of 101", [](auto& f) { f.sku = std::string(101, 's'); }, "SKU is too long (max 100)"},
      {"rack of 101", [](auto& f) { f.rack = std::string(101, 'r'); }, "Rack is too long (max 100)"},
  };
  for (const auto& c : cases) {
    // A fresh record for each case, so no change carries over to the next.
    MedicineFields f = valid();
    c.change(f);
    auto got = check_medicine_fields(f);
    // ASSERT, because got.error() below needs a refusal.
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().kind, ErrorKind::Validation) << c.name;
    EXPECT_EQ(got.error().message, c.want) << c.name;
  }
}

TEST(CheckMedicineFields, CleansAndFillsDefaults) {
  MedicineFields f = valid();
  // The no-break space and the two spaces after it become one space.
  f.name = " \tDolo\u00A0  650 ";
  // A barcode loses the white space inside it as well as at its ends, while the name above keeps
  // one space between its words.
  f.barcode = "890 1234\u00A0567890\t";
  f.hsn = " 3004 ";
  f.gst_rate_bp = 500;
  f.pack_size = 1;
  f.sell_loose = true;  // a pack of one is never sold loose, so no unit name is needed
  auto got = check_medicine_fields(f);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(got->name, "Dolo 650");
  EXPECT_EQ(got->barcode, "8901234567890");
  EXPECT_EQ(got->hsn, "3004");
  EXPECT_FALSE(got->sell_loose);
  EXPECT_EQ(got->product_type, "medicine");
  EXPECT_EQ(got->pack_unit, "strip");
  EXPECT_EQ(got->storage, "");
  EXPECT_EQ(got->pack_label, "");

  MedicineFields edges = valid();
  // Values exactly at their limits pass: 200 characters of name, 500 of composition, a pack of
  // 10000.
  edges.name = std::string(200, 'a');
  edges.salt.clear();
  for (int i = 0; i < 500; ++i) edges.salt += "é";  // 500 characters, 1000 bytes
  // Nothing remains of this one, and an empty barcode is accepted.
  edges.barcode = " \t ";
  edges.pack_size = 10000;
  edges.sell_loose = false;
  auto ok = check_medicine_fields(edges);
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(ok->barcode, "");
  EXPECT_EQ(ok->loose_unit, "");
}

TEST(ChangedMedicineFields, KeysInDeclarationOrder) {
  MedicineFields stored = valid();
  MedicineFields edited = stored;
  EXPECT_TRUE(changed_medicine_fields(stored, edited).empty());
  // Set in another order than declared: reorder_units comes first here and last in the result.
  // sell_loose is switched on without a loose unit, which is no obstacle because the comparison
  // checks no rules.
  edited.reorder_units = 5;
  edited.name = "Dolo 500";
  edited.schedule = domain::Schedule::H;
  edited.sell_loose = true;
  EXPECT_EQ(changed_medicine_fields(stored, edited),
            (std::vector<std::string>{"name", "schedule", "sell_loose", "reorder_units"}));
}

}  // namespace
}  // namespace rv::app
