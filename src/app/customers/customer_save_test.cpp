/*
 * Drives save_customer_checked against the fixture's real database and checks both what it answers
 * and what it leaves behind in the customers, khata and audit tables. The tests go from refused
 * fields, through a tidied new customer with an opening due, to edits by version and the duplicate
 * rule. Expected errors are compared whole, so a changed sentence fails a test just as a changed
 * error kind does.
 */
#include "app/customers/customer_save.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/customers/customer_test_fixture.hpp"

namespace rv::app {
namespace {

using storage::Customer;
using storage::CustomerFields;
using storage::CustomerKey;
using testing::CustomerTest;

class CustomerSaveTest : public CustomerTest {
 protected:
  static CustomerFields named(std::string name, std::string phone = "", std::string address = "") {
    CustomerFields f;
    f.name = std::move(name);
    f.phone = std::move(phone);
    f.address = std::move(address);
    return f;
  }
  // The key comes last here but first in SaveCustomerArgs, so that most calls can leave it out and
  // add a new customer.
  AppResult<Customer> save(CustomerFields fields,
                           std::optional<domain::Paise> opening = std::nullopt,
                           std::optional<CustomerKey> key = std::nullopt) {
    return save_customer_checked(app(), actor_, SaveCustomerArgs{key, std::move(fields), opening});
  }
};

// Each case starts from a customer that would save, spoils it and expects the exact error. The row
// count after the loop then shows that no refused save left a customer behind.
TEST_F(CustomerSaveTest, RefusesFieldsInOrderWithTheirSentences) {
  struct Case {
    const char* name;
    std::function<void(CustomerFields&)> edit;  // applied to a valid customer named "A"
    std::optional<domain::Paise> opening;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"blank name", [](auto& f) { f.name = " \t "; }, std::nullopt, "Customer name is required"},
      {"long name", [](auto& f) { f.name = std::string(121, 'n'); }, std::nullopt,
       "Name is too long (max 120)"},
      {"name first",
       [](auto& f) {
         // Name, phone and GSTIN are all wrong here, so getting the name's message shows that the
         // name is checked before the other two.
         f.name = "";
         f.phone = "12";
         f.gstin = "bad";
       },
       std::nullopt, "Customer name is required"},
      {"short GSTIN", [](auto& f) { f.gstin = "32ABCDE1234F1Z"; }, std::nullopt,
       "GSTIN must be 15 characters, like 32ABCDE1234F1Z5"},
      {"GSTIN of no state", [](auto& f) { f.gstin = "99ABCDE1234F1Z5"; }, std::nullopt,
       "Unknown GST state code"},
      {"unknown state code", [](auto& f) { f.state_code = "99"; }, std::nullopt,
       "Unknown GST state code"},
      {"negative limit", [](auto& f) { f.credit_limit = -1; }, std::nullopt,
       "Khata limit can't be negative"},
      {"limit over the cap", [](auto& f) { f.credit_limit = 10'000'000'001; }, std::nullopt,
       "Khata limit can't be more than ₹10,00,00,000"},
      {"phone keeps the domain prefix", [](auto& f) { f.phone = "12345"; }, std::nullopt,
       "invalid input: Phone number doesn't look right — use the 10-digit number"},
      {"long address", [](auto& f) { f.address = std::string(301, 'a'); }, std::nullopt,
       "Address is too long (max 300)"},
      {"long notes", [](auto& f) { f.notes = std::string(501, 'a'); }, std::nullopt,
       "Notes is too long (max 500)"},
      {"negative opening due", [](auto&) {}, -1, "Opening due can't be negative"},
      {"opening due over the cap", [](auto&) {}, 10'000'000'001,
       "Opening due can't be more than ₹10,00,00,000"},
  };
  for (const auto& c : cases) {
    CustomerFields fields = named("A");
    c.edit(fields);
    auto saved = save(fields, c.opening);
    ASSERT_FALSE(saved.has_value()) << c.name;
    EXPECT_EQ(saved.error(), AppError::validation(c.message)) << c.name;
  }
  EXPECT_EQ(count("SELECT count(*) FROM customers"), 0);
  // The cap itself is allowed: 10,000,000,000 paise passes both as limit and as opening due, while
  // one paisa more is refused in the cases above.
  CustomerFields at_cap = named("At the cap");
  at_cap.credit_limit = 10'000'000'000;
  EXPECT_TRUE(save(at_cap, 10'000'000'000).has_value());
}

TEST_F(CustomerSaveTest, StoresTidiedFieldsAndTheOpeningDue) {
  CustomerFields fields = named("  Lakshmi   Stores ", "+91 98765 43210", " 12  Main Road ");
  fields.gstin = " 32abcde1234f1z5 ";
  // Disagrees with the GSTIN's leading 32 on purpose, to show that the GSTIN wins.
  fields.state_code = "07";
  fields.credit_limit = 20000;
  fields.notes = " regular ";
  auto saved = save(fields, 500);
  ASSERT_TRUE(saved.has_value()) << saved.error().message;
  EXPECT_EQ(saved->name, "Lakshmi Stores");
  EXPECT_EQ(saved->phone, "9876543210");
  EXPECT_EQ(saved->address, "12 Main Road");
  EXPECT_EQ(saved->gstin, "32ABCDE1234F1Z5");
  EXPECT_EQ(saved->state_code, "32");  // from the GSTIN, whatever was sent
  EXPECT_EQ(saved->notes, "regular");
  EXPECT_EQ(saved->version, 1);
  EXPECT_EQ(saved->balance, 500);
  EXPECT_EQ(count("SELECT count(*) FROM khata WHERE kind = 'opening' AND amount = 500 "
                  "AND note = 'Due when added' AND mode = '' AND entry_date = ?1",
                  today_text()),
            1);
  EXPECT_EQ(last_audit_detail("customers.create"), R"({"opening_due":500})");

  // An explicit due of 0 is still written to the audit detail, but it adds no khata row.
  auto plain = save(named("No due"), 0);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(last_audit_detail("customers.create"), R"({"opening_due":0})");
  EXPECT_EQ(count("SELECT count(*) FROM khata WHERE customer_id = ?1", plain->id.text()), 0);
}

TEST_F(CustomerSaveTest, EditsCheckTheVersionAndNeverTouchTheKhata) {
  Customer c = customer("Ravi", "9876543210", 300);
  // The opening due of 900 is passed on an edit to show it is ignored: the balance stays at the
  // 300 the customer was added with, while the version goes from 1 to 2.
  auto edited = save(named("Ravi", "9876543210", "New address"), 900, CustomerKey{c.id, 1});
  ASSERT_TRUE(edited.has_value()) << edited.error().message;  // not a duplicate of itself
  EXPECT_EQ(edited->version, 2);
  EXPECT_EQ(edited->balance, 300);
  EXPECT_EQ(last_audit_detail("customers.update"), "{}");

  // The first edit moved the row to version 2, so sending version 1 again is a conflict, and the
  // address from that first edit must survive.
  auto stale = save(named("Ravi", "9876543210", "Other"), std::nullopt, CustomerKey{c.id, 1});
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error(),
            AppError::conflict("record was changed by someone else; reload and try again"));
  EXPECT_EQ(load(c.id).address, "New address");

  auto gone = save(named("Nobody"), std::nullopt, CustomerKey{storage::new_row_id(), 1});
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error(), AppError::not_found("customers not found"));
  // Of the three edits only the first succeeded, so a count of 1 shows that the stale and the
  // missing one left no audit entry.
  EXPECT_EQ(audit_count("customers.update"), 1);
}

TEST_F(CustomerSaveTest, RefusesADuplicateOfAnotherCustomer) {
  customer("Ravi Shah", "9876543210");
  customer("Meena");
  // The spaced phone is normalised to 9876543210 before the search, so it matches the stored one.
  // The second case has no phone on either side: two empty phones count as the same, and the name
  // alone decides.
  for (const CustomerFields& f : {named("RAVI SHAH", "98765 43210"), named("meena")}) {
    auto saved = save(f);
    ASSERT_FALSE(saved.has_value()) << f.name;
    EXPECT_EQ(saved.error(),
              AppError::validation("A customer with this name and phone is already saved"));
  }
  // Same name, but the last phone digit differs, so this is another customer.
  EXPECT_TRUE(save(named("Ravi Shah", "9876543211")).has_value());
}

}  // namespace
}  // namespace rv::app
