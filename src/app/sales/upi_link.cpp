/*
 * Builds both UPI link forms from one shared head, so they differ only in the marks left unencoded
 * and in the note. build_upi_uri encodes with kUpiMarks and appends the bill number as tn;
 * build_payment_uri encodes with kUriComponentMarks and stops after the currency.
 */
#include "app/sales/upi_link.hpp"

#include <fmt/format.h>

#include "app/links/percent_encode.hpp"

namespace rv::app {

namespace {

std::string payment_uri(std::string_view shop_name, std::string_view upi_vpa, std::string_view payee_name,
                        domain::Paise amount, std::string_view marks) {
  const std::string_view payee = payee_name.empty() ? shop_name : payee_name;
  return fmt::format("upi://pay?pa={}&pn={}&am={}&cu=INR", percent_encode(upi_vpa, marks),
                     percent_encode(payee, marks), domain::format_money(amount));
}

}  // namespace

std::string build_payment_uri(std::string_view shop_name, std::string_view upi_vpa,
                              std::string_view payee_name, domain::Paise amount) {
  return payment_uri(shop_name, upi_vpa, payee_name, amount, kUriComponentMarks);
}

std::string build_upi_uri(std::string_view shop_name, std::string_view upi_vpa,
                          std::string_view payee_name, std::string_view bill_no, domain::Paise credit) {
  // The note is put together first and encoded whole, so its own space becomes %20 as well.
  return fmt::format("{}&tn={}", payment_uri(shop_name, upi_vpa, payee_name, credit, kUpiMarks),
                     percent_encode(fmt::format("Bill {}", bill_no), kUpiMarks));
}

}  // namespace rv::app
