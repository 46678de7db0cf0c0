#pragma once
// Test fixture of the counter's side operations (doctors, held bills, prescription photos):
// the customer fixture's AppState, signed-in admin and row builders, and a bill that only
// carries its request id. Test code only.
#include <string>

#include "app/customers/customer_test_fixture.hpp"

namespace rv::app::testing {

class CounterTest : public CustomerTest {
 protected:
  // A bill with only the request id (and what its table cannot do without).
  storage::RowId posted_bill(const storage::RowId& request_id, std::string status = "posted") {
    return put("sales", {{"request_id", request_id}, {"status", status}, {"supply", "intra"}});
  }
};

}  // namespace rv::app::testing
