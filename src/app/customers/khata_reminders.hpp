#pragma once
// Payment reminders: a WhatsApp message telling a customer what is due at which shop. The
// program sends nothing itself: it records the reminder (its row sets the customer's
// last_reminded_at) and hands a click-to-chat link to the system, whose messaging app opens
// with the message filled in.
#include <string>
#include <string_view>

#include "app/customers/khata_promises.hpp"
#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/settings/shop_settings.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// The link for a stored phone (a 10-digit number gets "91" in front, any other is used as it
// is), the customer's name, the balance and the shop's name and phone. Pure.
std::string build_khata_reminder_link(std::string_view phone, std::string_view name,
                                      domain::Paise balance, const ShopSettings& settings);

// The body of khata_reminder (the guard, customers_write, is the caller's). Under the database
// lock: NotFound "customer not found", "Save their mobile number first" (a phone shorter than
// 10 characters), "Nothing is due from this customer"; then the reminder row and the audit
// entry "khata.remind" {balance} are committed and the lock released before the link is
// opened, so a link that cannot be opened still counts as a reminder.
AppResult<void> send_khata_reminder(AppState& app, const Actor& actor, const CustomerIdArgs& in);

}  // namespace rv::app
