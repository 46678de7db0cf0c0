#pragma once
// The counter's UPI payment QR: the link for the part of the bill being paid by UPI, made by
// the core's one encoder from the shop's UPI settings.
#include <optional>
#include <string>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "domain/money.hpp"

namespace rv::app {

struct CounterUpiArgs {
  domain::Paise amount = 0;
};

// The body of counter_upi_link (sales_write): build_payment_uri with the shop's name, UPI id
// and payee name for the amount; null when the shop has no UPI id or the amount is not above 0.
AppResult<std::optional<std::string>> counter_upi_link(AppState& app, const Actor& actor, const CounterUpiArgs& in);

}  // namespace rv::app
