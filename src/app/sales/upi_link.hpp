#pragma once
// The UPI payment links: the one a bill print carries for the part left on the khata, and the
// one the counter shows for the UPI part of the bill being paid. The front end draws them as
// QR codes and never builds a link of its own, so the one encoder of the core decides every
// byte.
#include <string>
#include <string_view>

#include "domain/money.hpp"

namespace rv::app {

// "upi://pay?pa={}&pn={}&am={}&cu=INR&tn={}": the UPI id; the payee name, or the shop's name
// when it is empty (not trimmed); the credit as rupees, "." and two digits of paise; and
// "Bill {bill_no}". pa, pn and tn are percent-encoded keeping kUpiMarks. Cannot fail; whether
// a bill gets a link at all is the caller's decision.
std::string build_upi_uri(std::string_view shop_name, std::string_view upi_vpa,
                          std::string_view payee_name, std::string_view bill_no, domain::Paise credit);

// "upi://pay?pa={}&pn={}&am={}&cu=INR": the same link without the note, for a bill that has
// no number yet; pa and pn are encoded as URI components (the at sign as %40).
std::string build_payment_uri(std::string_view shop_name, std::string_view upi_vpa,
                              std::string_view payee_name, domain::Paise amount);

}  // namespace rv::app
