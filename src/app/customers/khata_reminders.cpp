/*
 * Turns a customer's stored balance into a payment reminder. Sending loads the shop settings
 * before it takes the database lock, checks the phone and then the balance, and commits the
 * reminder row through the audited transaction. The link is built afterwards from the same
 * customer record that was checked, so the amount in the message equals the amount in the row and
 * in the audit detail.
 */
#include "app/customers/khata_reminders.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/base/mapped.hpp"
#include "app/base/transaction.hpp"
#include "app/links/whatsapp_link.hpp"
#include "domain/try.hpp"
#include "storage/customers/customer_store.hpp"
#include "storage/customers/khata_store.hpp"

namespace rv::app {

std::string build_khata_reminder_link(std::string_view phone, std::string_view name,
                                      domain::Paise balance, const ShopSettings& settings) {
  // Length alone decides: "9876543210" becomes "919876543210", while a twelve-character
  // "919876543210" keeps its own prefix and does not get a second one.
  const std::string number = phone.size() == 10 ? fmt::format("91{}", phone) : std::string(phone);
  const std::string shop = settings.shop_name.empty() ? "the pharmacy" : settings.shop_name;
  std::string message = fmt::format(
      "Namaskaram {}, ₹{} is due on your account at {}. Kindly pay when you next visit. Thank you.",
      name, domain::format_money(balance), shop);
  // The signature depends on the shop's phone. Without one the message ends at "Thank you.", since
  // the sentence has already named the shop.
  if (!settings.phone.empty()) message += fmt::format(" – {}, {}", shop, settings.phone);
  return build_whatsapp_link(number, message);
}

AppResult<void> send_khata_reminder(AppState& app, const Actor& actor, const CustomerIdArgs& in) {
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  RV_ASSIGN(DbGuard db, lock_db(app));
  RV_ASSIGN(const storage::Customer customer, read_or_map(storage::load_customer(*db, in.customer_id)));
  if (customer.phone.size() < 10) {
    return std::unexpected(validation_error("Save their mobile number first"));
  }
  if (customer.balance <= 0) {
    return std::unexpected(validation_error("Nothing is due from this customer"));
  }
  AuditNote note{actor.user_id, "khata.remind", storage::customer_entity(customer.id),
                 nlohmann::json{{"balance", customer.balance}}};
  RV_TRY(in_transaction(*db, std::move(note), [&](storage::Db& tx) {
    return storage::insert_khata_reminder(tx, actor.identity, customer.id, customer.balance);
  }));
  const std::string link =
      build_khata_reminder_link(customer.phone, customer.name, customer.balance, settings);
  unlock_db(std::move(db));
  return open_whatsapp_link(link);
}

}  // namespace rv::app
