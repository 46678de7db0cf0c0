/*
 * Loads the shop settings on each call and builds the payment link from them; having no link to
 * offer is a successful empty answer, not an error.
 */
#include "app/sales/counter_upi.hpp"

#include "app/sales/upi_link.hpp"
#include "app/settings/shop_settings.hpp"
#include "domain/try.hpp"

namespace rv::app {

AppResult<std::optional<std::string>> counter_upi_link(AppState& app, const Actor&, const CounterUpiArgs& in) {
  RV_ASSIGN(ShopSettings shop, load_settings(app));
  if (shop.upi_vpa.empty() || in.amount <= 0) return std::optional<std::string>{};
  return std::optional<std::string>{build_payment_uri(shop.shop_name, shop.upi_vpa, shop.upi_payee_name, in.amount)};
}

}  // namespace rv::app
