#include "app/customers/khata_reminders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/customers/customer_test_fixture.hpp"
#include "app/links/link_launcher.hpp"
#include "app/links/whatsapp_link.hpp"

namespace rv::app {
namespace {

using storage::Customer;
using testing::CustomerTest;

TEST(KhataReminderLinkTest, WritesTheMessageAndTheNumber) {
  ShopSettings shop;
  // With default settings the shop reads "the pharmacy" and no signature follows. A balance of 5
  // paise must keep its leading zeros and come out as 0.05.
  EXPECT_EQ(
      build_khata_reminder_link("9876543210", "Ravi", 5, shop),
      "https://wa.me/"
      "919876543210?text=Namaskaram%20Ravi%2C%20%E2%82%B90.05%20is%20due%20on%20your%20"
      "account%20at%20the%20pharmacy.%20Kindly%20pay%20when%20you%20next%20visit.%20Thank%20you.");
  shop.shop_name = "Sri Balaji Medicals";
  shop.phone = "0471 2345678";
  // The twelve-digit number must pass through unchanged, and the quotes and the newline in the
  // name must be escaped as %22 and %0A, or they would break the link.
  const std::string link = build_khata_reminder_link("919876543210", "R \"Q\"\nS", 123456, shop);
  EXPECT_TRUE(link.starts_with(
      "https://wa.me/919876543210?text=Namaskaram%20R%20%22Q%22%0AS%2C%20%E2%82%B91234.56%20"))
      << link;
  EXPECT_TRUE(
      link.ends_with("Thank%20you.%20%E2%80%93%20Sri%20Balaji%20Medicals%2C%200471%202345678"))
      << link;
  EXPECT_TRUE(is_whatsapp_link(link));
}

class KhataReminderTest : public CustomerTest {
 protected:
  void SetUp() override {
    CustomerTest::SetUp();
    install_link_launcher([this](const std::string& link) -> std::expected<void, std::string> {
      // The link is recorded before the failure is returned, so a failed launch still shows in the
      // list.
      opened_.push_back(link);
      if (fail_) return std::unexpected(std::string("No such file or directory"));
      return {};
    });
  }
  void TearDown() override {
    // The launcher captures this fixture, so it is removed before the fixture goes away; a later
    // call would otherwise reach a destroyed object.
    install_link_launcher(nullptr);
    CustomerTest::TearDown();
  }
  std::vector<std::string> opened_;
  bool fail_ = false;
};

TEST_F(KhataReminderTest, RecordsTheReminderThenOpensTheLink) {
  Customer c = customer("Ravi", "9876543210", 25000);
  ASSERT_TRUE(send_khata_reminder(app(), actor_, {c.id}).has_value());
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_TRUE(opened_[0].starts_with(
      "https://wa.me/919876543210?text=Namaskaram%20Ravi%2C%20%E2%82%B9250.00%20"));
  EXPECT_EQ(last_audit_detail("khata.remind"), R"({"balance":25000})");
  EXPECT_EQ(count("SELECT count(*) FROM khata_reminders WHERE balance = 25000"), 1);
  EXPECT_TRUE(load(c.id).last_reminded_at.has_value());

  // From here the launcher fails, but the row is already committed when it is called, so the count
  // goes from 1 to 2.
  fail_ = true;
  auto failed = send_khata_reminder(app(), actor_, {c.id});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(),
            AppError::validation("Could not open WhatsApp: No such file or directory"));
  EXPECT_EQ(count("SELECT count(*) FROM khata_reminders"), 2);  // still counts as a reminder
}

TEST_F(KhataReminderTest, RefusesBeforeRecordingAnything) {
  // Lacks both a phone and a balance, so the expected phone message proves that the phone is
  // checked first.
  Customer no_phone = customer("No phone", "", 0);
  Customer short_phone = customer("Short", "12345678", 500);
  Customer clear = customer("Clear", "9876543210");
  struct Case {
    const char* name;
    storage::RowId id;
    AppError error;
  };
  const std::vector<Case> cases = {
      {"phone before the balance", no_phone.id,
       AppError::validation("Save their mobile number first")},
      {"eight digits", short_phone.id, AppError::validation("Save their mobile number first")},
      {"nothing due", clear.id, AppError::validation("Nothing is due from this customer")},
      {"missing", storage::new_row_id(), AppError::not_found("customer not found")},
  };
  for (const auto& k : cases) {
    auto sent = send_khata_reminder(app(), actor_, {k.id});
    ASSERT_FALSE(sent.has_value()) << k.name;
    EXPECT_EQ(sent.error(), k.error) << k.name;
  }
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(count("SELECT count(*) FROM khata_reminders"), 0);
  EXPECT_EQ(audit_count("khata.remind"), 0);
}

}  // namespace
}  // namespace rv::app
