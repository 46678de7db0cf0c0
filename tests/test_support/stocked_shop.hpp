#pragma once
// The shop of ShopCommandTest with a store user, a cashier and one medicine in stock: Dolo 650,
// strips of 10 tablets, batch B1 of 5 strips at ₹30 MRP and ₹20 cost, sold loose. Test code only.
#include <cstdint>
#include <string>

#include "test_support/shop_commands.hpp"

namespace rv::testing {

class StockedShopTest : public ShopCommandTest {
 protected:
  void stock_shop(std::int64_t gst_rate_bp) {
    store = settled_staff("sam", "store");
    cashier = settled_staff("cal", "cashier");
    const json medicine = {{"name", "Dolo 650"}, {"manufacturer", "Micro Labs"}, {"salt", ""},
                           {"category", ""},     {"product_type", ""},           {"storage", ""},
                           {"schedule", "none"}, {"pack_unit", "strip"},         {"pack_label", ""},
                           {"pack_size", 10},    {"loose_unit", "tablet"},       {"sell_loose", true},
                           {"hsn", "3004"},      {"gst_rate_bp", gst_rate_bp},   {"barcode", ""},
                           {"sku", ""},          {"rack", "A1"},                 {"reorder_units", 0}};
    auto saved = client.call("save_medicine", {{"token", store}, {"id", nullptr}, {"input", medicine}});
    ASSERT_TRUE(saved.ok) << saved.value.dump();
    medicine_id = saved.value.get<std::string>();
    auto stocked = client.call("add_opening_stock", {{"token", store},
                                                     {"input",
                                                      {{"medicine_id", medicine_id}, {"batch_no", "B1"},
                                                       {"expiry", "12/2099"}, {"mrp", 3000}, {"cost", 2000},
                                                       {"packs", 5}, {"loose", 0}}}});
    ASSERT_TRUE(stocked.ok) << stocked.value.dump();
  }

  std::string store, cashier, medicine_id;
};

}  // namespace rv::testing
