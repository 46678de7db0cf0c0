/*
 * Saves suppliers through save_supplier_checked on the fixture's database and compares the answer
 * with the rows and audit entries left behind. The tests cover a new supplier with and without a
 * due, an edit with a current and a stale version, the refusals field by field, and the duplicate
 * rule. Counts and versions build up within a test, so the order of its steps matters.
 */
#include "app/purchases/supplier_save.hpp"

#include <gtest/gtest.h>

#include "app/purchases/purchase_test_fixture.hpp"

namespace rv::app {
namespace {

using testing::PurchaseTest;

class SupplierSaveTest : public PurchaseTest {
 protected:
  // With no key the call adds a supplier; with one it edits that row. `active` and `due` are
  // passed on in both cases, which lets the tests show where each is ignored.
  AppResult<storage::Supplier> save(storage::SupplierFields fields, std::optional<storage::SupplierKey> key = std::nullopt,
                           bool active = true, std::optional<domain::Paise> due = std::nullopt) {
    return save_supplier_checked(app(), actor_, SaveSupplierArgs{key, std::move(fields), active, due});
  }
};

TEST_F(SupplierSaveTest, ANewSupplierStartsActiveWithItsOpeningDue) {
  // `active` is sent as false on purpose: a new supplier starts active all the same.
  auto s = save({.name = "  Shree   Pharma ", .gstin = " 27abcde1234f1z5", .state_code = "29",
                 .dl_no = "mh-20b-1"},
                std::nullopt, false, 150000);
  ASSERT_TRUE(s.has_value()) << s.error().message;
  EXPECT_EQ(s->name, "Shree Pharma");
  EXPECT_EQ(s->gstin, "27ABCDE1234F1Z5");
  EXPECT_EQ(s->state_code, "27");  // from the GSTIN, whatever was typed
  EXPECT_EQ(s->dl_no, "MH-20B-1");
  EXPECT_TRUE(s->active);
  EXPECT_EQ(s->balance, 150000);
  EXPECT_EQ(s->last_purchase_at, std::nullopt);
  EXPECT_EQ(count("SELECT count(*) FROM supplier_ledger WHERE kind = 'opening' "
                  "AND note = 'Due when added'"),
            1);
  EXPECT_EQ(last_audit("suppliers.create"), R"({"opening_due":150000})");

  // A due of 0 writes no opening row, so the ledger still holds just the one from Shree Pharma.
  auto none = save({.name = "No Due"}, std::nullopt, true, 0);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->balance, 0);
  EXPECT_EQ(count("SELECT count(*) FROM supplier_ledger"), 1);
  save({.name = "Nothing Given"});
  EXPECT_EQ(last_audit("suppliers.create"), R"({"opening_due":0})");
}

TEST_F(SupplierSaveTest, AnEditChecksTheVersionAndNeverTouchesTheDebt) {
  storage::Supplier s = supplier("Medplus", 1000);
  // The due of 999999 is ignored on an edit and the balance stays at 1000. Credit days of 365 are
  // the highest value allowed.
  auto edited = save({.name = "Medplus Dist", .credit_days = 365}, storage::SupplierKey{s.id, s.version},
                     false, 999999);
  ASSERT_TRUE(edited.has_value()) << edited.error().message;
  EXPECT_FALSE(edited->active);
  EXPECT_EQ(edited->credit_days, 365);
  EXPECT_EQ(edited->balance, 1000);
  EXPECT_EQ(edited->version, s.version + 1);
  EXPECT_EQ(last_audit("suppliers.update"), R"({"active":false})");

  // The edit above raised the version by one, so the key taken from `s` is now out of date and the
  // stored name must stay.
  auto stale = save({.name = "Again"}, storage::SupplierKey{s.id, s.version});
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error().kind, ErrorKind::Conflict);
  EXPECT_EQ(load(s.id).name, "Medplus Dist");
}

TEST_F(SupplierSaveTest, RefusesTheFirstBadFieldInOrder) {
  struct Case {
    storage::SupplierFields fields;
    std::optional<domain::Paise> due;
    const char* message;
  };
  // Each case breaks one rule, most of them just past its limit: 121 characters for a name of 120,
  // a GSTIN of 14 characters, 366 days. The last two pass the field checks and fail on the opening
  // due.
  const Case cases[] = {
      {{.name = "   "}, std::nullopt, "Supplier name is required"},
      {{.name = std::string(121, 'a')}, std::nullopt, "Name is too long (max 120)"},
      {{.name = "A", .gstin = "27ABCDE1234F1Z"}, std::nullopt,
       "GSTIN must be 15 characters, like 32ABCDE1234F1Z5"},
      {{.name = "A", .state_code = "25"}, std::nullopt, "Unknown GST state code"},
      {{.name = "A", .credit_days = 366}, std::nullopt, "Credit days must be 0 to 365"},
      {{.name = "A", .credit_days = -1}, std::nullopt, "Credit days must be 0 to 365"},
      {{.name = "A", .email = "sales.example.com"}, std::nullopt, "Email doesn't look right"},
      {{.name = "A", .phone = "12345"}, std::nullopt,
       "invalid input: Phone number doesn't look right — use the 10-digit number"},
      {{.name = "A", .notes = std::string(501, 'n')}, std::nullopt, "Notes is too long (max 500)"},
      {{.name = "A"}, -1, "Opening due can't be negative"},
      {{.name = "A"}, domain::kMaxEnteredAmount + 1, "Amount is too large"},
  };
  for (const Case& c : cases) {
    auto saved = save(c.fields, std::nullopt, true, c.due);
    ASSERT_FALSE(saved.has_value()) << c.message;
    EXPECT_EQ(saved.error(), validation_error(c.message));
  }
  // Counted before the valid save below, which would add a row.
  EXPECT_EQ(count("SELECT count(*) FROM suppliers"), 0);

  // The country code and the spaces are dropped, leaving the ten digits.
  auto phone = save({.name = "Phone", .phone = "+91 98765 43210"});
  ASSERT_TRUE(phone.has_value());
  EXPECT_EQ(phone->phone, "9876543210");
}

TEST_F(SupplierSaveTest, DuplicatesClashByGstinOrByNameWhenEitherHasNone) {
  // `plain` has no GSTIN and `gst` has one, so the cases can meet both sides of the rule. Names
  // match whatever their case and spacing.
  storage::Supplier plain = supplier(" shree PHARMA ");
  storage::Supplier gst = supplier("Apex", std::nullopt, "27ABCDE1234F1Z5");
  struct Case {
    storage::SupplierFields fields;
    const char* message;  // nullptr: saved
  };
  // Names are compared when either side lacks a GSTIN: "apex" without one clashes with the stored
  // Apex. When both have one, the GSTINs decide, so a second Apex with "24ABCDE1234F1Z5" is saved.
  const Case cases[] = {
      {{.name = "Shree  Pharma"}, "A supplier with this name is already saved"},
      {{.name = "Shree Pharma", .gstin = "29ABCDE1234F1Z5"}, "A supplier with this GSTIN is already saved"},
      {{.name = "Other", .gstin = "27ABCDE1234F1Z5"}, "A supplier with this GSTIN is already saved"},
      {{.name = "apex"}, "A supplier with this name is already saved"},
      {{.name = "Apex", .gstin = "24ABCDE1234F1Z5"}, nullptr},
  };
  for (const Case& c : cases) {
    auto saved = save(c.fields);
    if (!c.message) {
      EXPECT_TRUE(saved.has_value()) << c.fields.name;
      continue;
    }
    ASSERT_FALSE(saved.has_value()) << c.fields.name;
    EXPECT_EQ(saved.error(), validation_error(c.message));
  }
  // An edit never clashes with itself.
  EXPECT_TRUE(save({.name = "Shree Pharma"}, storage::SupplierKey{plain.id, plain.version}).has_value());
  // Two suppliers called Apex exist by now, and their different GSTINs keep this edit from
  // clashing with the other one.
  EXPECT_TRUE(save({.name = "Apex", .gstin = "27ABCDE1234F1Z5"}, storage::SupplierKey{gst.id, gst.version})
                  .has_value());
}

}  // namespace
}  // namespace rv::app
