#pragma once
// The customer records as the customer operations name them; they live in storage/customers.
#include "storage/customers/customer.hpp"

namespace rv::app {

using storage::Customer;
using storage::CustomerFields;
using storage::CustomerKey;
using storage::CustomerPage;
using storage::CustomerQuery;

}  // namespace rv::app
