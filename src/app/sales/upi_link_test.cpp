/*
 * Checks both link builders against complete expected links held in tables, printing a case's name
 * when it fails. The first table covers the form with the bill note and the second the form
 * without it.
 */
#include "app/sales/upi_link.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rv::app {
namespace {

TEST(UpiLinkTest, EncodesTheIdPayeeAndNoteByteByByte) {
  struct Case {
    const char* name;
    std::string shop, vpa, payee, bill_no;
    domain::Paise credit;
    std::string link;
  };
  // Amounts go in as paise: 12550 becomes 125.50, and 5 becomes 0.05 with its zeros filled in. In
  // this form the at sign stays, while a tilde becomes %7E and a slash %2F.
  const std::vector<Case> cases = {
      {"shop name for an empty payee", "Sri Ram & Sons", "shop.42@okbank", "", "7", 12550,
       "upi://pay?pa=shop.42@okbank&pn=Sri%20Ram%20%26%20Sons&am=125.50&cu=INR&tn=Bill%207"},
      {"payee kept untrimmed", "Shop", "a_b-c@upi", " Anu ", "7", 5,
       "upi://pay?pa=a_b-c@upi&pn=%20Anu%20&am=0.05&cu=INR&tn=Bill%207"},
      {"slashes of a bill number", "Shop", "s@upi", "", "PH/2425/000012", 100000,
       "upi://pay?pa=s@upi&pn=Shop&am=1000.00&cu=INR&tn=Bill%20PH%2F2425%2F000012"},
      {"tilde and non-ASCII bytes", "Shop", "s~x@upi", "मेडिकल", "1", 1,
       "upi://pay?pa=s%7Ex@upi&pn=%E0%A4%AE%E0%A5%87%E0%A4%A1%E0%A4%BF%E0%A4%95%E0%A4%B2&am=0.01&cu=INR&tn=Bill%201"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(build_upi_uri(c.shop, c.vpa, c.payee, c.bill_no, c.credit), c.link) << c.name;
  }
}

TEST(UpiLinkTest, ThePaymentLinkEncodesIdAndPayeeAsUriComponents) {
  struct Case {
    const char* name;
    std::string vpa, payee;
    std::string link;
  };
  // Here the at sign becomes %40 and the tilde stays, as do the apostrophe and the brackets.
  const std::vector<Case> cases = {
      {"at sign of the id", "shop.42@okbank", "Sri Ram & Sons",
       "upi://pay?pa=shop.42%40okbank&pn=Sri%20Ram%20%26%20Sons&am=125.50&cu=INR"},
      {"marks a URI component keeps", "a_b-c~d@upi", "Anu's (Main)",
       "upi://pay?pa=a_b-c~d%40upi&pn=Anu's%20(Main)&am=125.50&cu=INR"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(build_payment_uri("Shop", c.vpa, c.payee, 12550), c.link) << c.name;
  }
}

}  // namespace
}  // namespace rv::app
