/*
 * Checks the order message, the chat number and the sending itself, the last with a launcher that
 * records links instead of opening a browser. The PoMessage tests need no database. The PoSendTest
 * ones save an order in SetUp, send it through send_po and then look at the refusal text, the
 * recorded links and the number of audit entries.
 */
#include "app/purchases/po_send.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/links/link_launcher.hpp"
#include "app/purchases/po_close.hpp"
#include "app/purchases/po_save.hpp"
#include "app/purchases/purchase_test_fixture.hpp"

namespace rv::app {
namespace {

using testing::PurchaseTest;
TEST(PoMessage, ListsTheLinesAndSignsOffWithTheShop) {
  PoDetail d;
  d.po.po_no = "PHPO/2526/000007";
  d.po.note = "Deliver by Saturday";
  storage::PurchaseOrderLine dolo;
  dolo.name = "Dolo 650";
  dolo.pack_label = "strip of 15";
  dolo.qty = 10;
  dolo.received = 4;  // the message asks for what was ordered, not what is still due
  storage::PurchaseOrderLine pan;
  pan.name = "Pan 40";
  pan.qty = 3;
  d.lines = {dolo, pan};
  ShopSettings shop;
  shop.shop_name = "Sree Medicals";
  shop.phone = "0484 2620000";
  EXPECT_EQ(build_po_message(d, shop),
            "Purchase order PHPO/2526/000007 from Sree Medicals\n"
            "1. Dolo 650 (strip of 15) — 10\n"
            "2. Pan 40 — 3\n"
            "Note: Deliver by Saturday\n"
            "Please send with the bill. Thank you. – 0484 2620000");
  // The same order with the note, shop name and phone gone: the note line and the phone after the
  // sign-off vanish, and "our pharmacy" stands in for the name.
  d.po.note.clear();
  d.lines.resize(1);
  shop.shop_name.clear();
  shop.phone.clear();
  EXPECT_EQ(build_po_message(d, shop),
            "Purchase order PHPO/2526/000007 from our pharmacy\n"
            "1. Dolo 650 (strip of 15) — 10\n"
            "Please send with the bill. Thank you.");
}

TEST(PoMessage, TheChatNumberIsTheDigitsOfTheSavedPhone) {
  // Ten digits gain 91 and twelve stay as they are; "98765 4321 " has eleven characters but only
  // nine digits, so it gives no number.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"9876543210", "919876543210"},       {"919876543210", "919876543210"},
      {"+91 98765 43210", "919876543210"},  {"98765-43210", "919876543210"},
      {"987654321", std::nullopt},          {"", std::nullopt},
      {"98765 4321 ", std::nullopt},
  };
  for (const auto& [phone, number] : cases) EXPECT_EQ(po_whatsapp_number(phone), number) << phone;
}

// Gives each test a supplier and one saved order with a single line, 10 of Dolo 650; opened
// collects the links the launcher was handed.
class PoSendTest : public PurchaseTest {
 protected:
  void SetUp() override {
    PurchaseTest::SetUp();
    install_link_launcher([this](const std::string& link) -> std::expected<void, std::string> {
      opened.push_back(link);
      return {};
    });
    seller = supplier("Medplus");
    order = save_purchase_order(app(), actor_,
                                SavePoArgs{std::nullopt, PoInput{storage::new_row_id(), seller.id,
                                                                 {PoLineInput{medicine("Dolo 650"), 10, 2000}}, ""}})
                .value();
  }
  void TearDown() override {
    // The launcher from SetUp captures this fixture, so it must not stay installed once the test
    // is over.
    install_link_launcher({});
    PurchaseTest::TearDown();
  }
  // Writes straight to the table, so a test can put any text there, a number that is too short
  // included.
  void phone(std::string_view text) {
    auto db = lock_db(app());
    ASSERT_TRUE((*db)->execute("UPDATE suppliers SET phone = ?1 WHERE id = ?2", text, seller.id.text()));
  }
  AppResult<void> send(bool whatsapp) { return send_po(app(), actor_, SendPoArgs{order.po.id, whatsapp}); }
  // Counts sendings by their audit entries, so a refused one must leave the number unchanged.
  std::int64_t sends() { return count("SELECT count(*) FROM audit_log WHERE action = 'purchases.po_send'"); }

  std::vector<std::string> opened;
  storage::Supplier seller;
  PoDetail order;
};

TEST_F(PoSendTest, PaperOnlyRecordsTheSendingAndWhatsAppOpensTheChat) {
  ASSERT_TRUE(send(false).has_value());
  EXPECT_TRUE(opened.empty());
  // coalesce turns an unset sent_at into 0, so a value above 0 proves the stamp was written.
  auto db_sent = [&] { return count(fmt::format("SELECT coalesce(sent_at, 0) FROM purchase_orders WHERE id = '{}'", order.po.id.text())); };
  EXPECT_GT(db_sent(), 0);
  // The doubled braces are fmt's escape for the single ones of the expected JSON.
  EXPECT_EQ(last_audit("purchases.po_send"), fmt::format(R"({{"po_no":"{}","whatsapp":false}})", order.po.po_no));

  // A short phone is refused before anything is written.
  phone("987654321");
  EXPECT_EQ(refusal(send(true)), "Save the supplier's mobile number first");
  EXPECT_EQ(sends(), 1);

  phone("98765 43210");
  ASSERT_TRUE(send(true).has_value());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].starts_with("https://wa.me/919876543210?text=Purchase%20order%20PHPO%2F")) << opened[0];
  // In the link %E2%80%94 is the UTF-8 em dash and %0A the line feed that ends the order line.
  EXPECT_NE(opened[0].find("1.%20Dolo%20650%20%E2%80%94%2010%0A"), std::string::npos) << opened[0];
  EXPECT_EQ(last_audit("purchases.po_send"), fmt::format(R"({{"po_no":"{}","whatsapp":true}})", order.po.po_no));

  // A launcher that fails is the answer; the order stays marked as sent.
  install_link_launcher([](const std::string&) -> std::expected<void, std::string> { return std::unexpected("no browser"); });
  EXPECT_EQ(refusal(send(true)), "Could not open WhatsApp: no browser");
  // The paper sending, the opened chat and the failed launch make three; the short phone added
  // none.
  EXPECT_EQ(sends(), 3);
}

TEST_F(PoSendTest, ACancelledOrderIsNeverSentAClosedOneIs) {
  auto closed = close_po(app(), actor_, ClosePoArgs{order.po.id, order.po.version, false, "Ordered elsewhere"});
  ASSERT_TRUE(closed.has_value()) << refusal(closed);
  // Only the Cancelled status is refused, so an order closed with cancel false can still go out.
  EXPECT_TRUE(send(false).has_value());

  PoDetail other = save_purchase_order(app(), actor_,
                                       SavePoArgs{std::nullopt, PoInput{storage::new_row_id(), seller.id,
                                                                        {PoLineInput{medicine("Pan 40"), 1, std::nullopt}}, ""}})
                       .value();
  ASSERT_TRUE(close_po(app(), actor_, ClosePoArgs{other.po.id, other.po.version, true, "Not needed"}).has_value());
  // With a usable number saved, the refusals below can't be put down to the phone.
  phone("9876543210");
  for (bool whatsapp : {false, true}) {
    EXPECT_EQ(refusal(send_po(app(), actor_, SendPoArgs{other.po.id, whatsapp})), "This order is cancelled");
  }
  EXPECT_EQ(refusal(send_po(app(), actor_, SendPoArgs{storage::new_row_id(), false})), "purchase order not found");
  // The one entry is the closed order's; the two tries on the cancelled order and the one with an
  // unknown id wrote nothing.
  EXPECT_EQ(sends(), 1);
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace rv::app
