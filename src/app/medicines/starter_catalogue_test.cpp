/*
 * Checks the catalogue reader on two inputs: the built-in list, for its totals, its values and its
 * derived fields, and a small text written here, for the lines that must be dropped. The totals
 * tie the tests to the list, so adding or removing a product means changing them too.
 */
#include "app/medicines/starter_catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace rv::app {
namespace {

// Finds an entry by its exact name. A missing name fails the test but returns an empty static
// record, so the following comparisons fail normally instead of reading past the end. The
// reference points into `list`, which must outlive it.
const MedicineFields& named(const std::vector<MedicineFields>& list, std::string_view name) {
  static const MedicineFields none;
  auto it = std::ranges::find(list, name, &MedicineFields::name);
  EXPECT_NE(it, list.end()) << name;
  return it == list.end() ? none : *it;
}

TEST(StarterCatalogue, HoldsTheListWithItsCounts) {
  const auto list = load_starter_catalogue();
  // An assertion, because front() below needs a list that is not empty. The schedule counts (58 +
  // 8 + 39) and the rate counts (2 + 103) each add up to 105, so no entry can have any other
  // schedule or rate.
  ASSERT_EQ(list.size(), 105u);
  EXPECT_EQ(list.front().name, "Dolo 650");
  auto count_if = [&](auto pred) { return std::ranges::count_if(list, pred); };
  EXPECT_EQ(count_if([](const auto& f) { return f.schedule == domain::Schedule::H; }), 58);
  EXPECT_EQ(count_if([](const auto& f) { return f.schedule == domain::Schedule::H1; }), 8);
  EXPECT_EQ(count_if([](const auto& f) { return f.schedule == domain::Schedule::None; }), 39);
  EXPECT_EQ(count_if([](const auto& f) { return f.gst_rate_bp == 1800; }), 2);
  EXPECT_EQ(count_if([](const auto& f) { return f.gst_rate_bp == 500; }), 103);
  for (const MedicineFields& f : list) {
    auto checked = check_medicine_fields(f);
    ASSERT_TRUE(checked) << f.name << ": " << checked.error().message;
    // The check may return changed fields, so equality shows that what starter_list displays
    // unchecked is the same as what add_starter stores after checking.
    EXPECT_EQ(*checked, f) << f.name << " is not clean as it stands";
  }
}

TEST(StarterCatalogue, DerivesStorageTypeAndLooseSelling) {
  const auto list = load_starter_catalogue();
  EXPECT_EQ(named(list, "Human Mixtard 30/70").storage, "Fridge (2–8°C)");
  EXPECT_EQ(named(list, "Lantus Cartridge").storage, "Fridge (2–8°C)");
  EXPECT_EQ(named(list, "Glycomet 500").storage, "");

  const MedicineFields& dolo = named(list, "Dolo 650");
  EXPECT_EQ(dolo.salt, "Paracetamol 650mg");
  EXPECT_EQ(dolo.manufacturer, "Micro Labs");
  EXPECT_EQ(dolo.pack_label, "Strip of 15");
  EXPECT_EQ(dolo.pack_size, 15);
  EXPECT_EQ(dolo.hsn, "3004");
  EXPECT_EQ(dolo.product_type, "medicine");
  EXPECT_TRUE(dolo.sell_loose);
  // Fails on its pack of 1. The gel below has a pack of 200 and fails on its unit, ml.
  EXPECT_FALSE(named(list, "Digital Thermometer").sell_loose);
  EXPECT_EQ(named(list, "Digital Thermometer").product_type, "device");
  EXPECT_FALSE(named(list, "Digene Gel").sell_loose);
  // Here "strip" is the loose unit of a pack of 50, so it counts as sold singly.
  EXPECT_TRUE(named(list, "Accu-Chek Active Strips").sell_loose);
  EXPECT_TRUE(named(list, "Foracort 200 Rotacaps").sell_loose);

  const MedicineFields& dettol = named(list, "Dettol Antiseptic Liquid");
  EXPECT_EQ(dettol.gst_rate_bp, 1800u);
  EXPECT_EQ(dettol.product_type, "surgical");
  EXPECT_EQ(named(list, "Folvite 5").schedule, domain::Schedule::H);
  // The type follows the category, Supplement, even though the entry has a schedule.
  EXPECT_EQ(named(list, "Folvite 5").product_type, "nutrition");
  EXPECT_EQ(named(list, "Ultracet").schedule, domain::Schedule::H1);
}

TEST(StarterCatalogue, SkipsLinesItCannotRead) {
  const std::string text =
      "name\tsalt\tmanufacturer\tpack_label\tcategory\tschedule\tpack_unit\tpack_size\tloose_unit\tgst_pct\thsn\n"
      "Ten\tfields\tonly\tx\tAnalgesic\t\tstrip\t10\ttablet\t5\n"
      "Bad size\ts\tm\tx\tAnalgesic\t\tstrip\tten\ttablet\t5\t3004\n"
      "Bad schedule\ts\tm\tx\tAnalgesic\tZ\tstrip\t10\ttablet\t5\t3004\n"
      "Signs\ts\tm\tx\tSupplement\tnone\tstrip\t+12\tcapsule\t+5\t3004\n"
      "Negative rate\ts\tm\tx\tAnalgesic\t\tstrip\t10\ttablet\t-5\t3004\n"
      "Last\ts\tm\tx\tDevice\tH1\tpiece\t1\tpiece\t18\t9025\n";
  const auto list = load_starter_catalogue(text);
  // Two of the seven lines survive. The header and "Bad size" fail on the pack size, "Ten" on its
  // ten columns, "Bad schedule" on "Z", and "Negative rate" because the rate is read as unsigned.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Signs");
  // Written "+12" in the text, with the rate as "+5": a leading plus is accepted in both number
  // columns.
  EXPECT_EQ(list[0].pack_size, 12);
  EXPECT_EQ(list[0].gst_rate_bp, 500u);
  EXPECT_TRUE(list[0].sell_loose);
  EXPECT_EQ(list[0].product_type, "nutrition");
  EXPECT_EQ(list[1].name, "Last");
  EXPECT_EQ(list[1].schedule, domain::Schedule::H1);
  EXPECT_FALSE(list[1].sell_loose);
}

}  // namespace
}  // namespace rv::app
