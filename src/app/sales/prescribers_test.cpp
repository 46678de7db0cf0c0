/*
 * Checks adding and searching doctors through the app's functions, with rows put straight into the
 * tables where a state such as switched off or deleted is needed. Refusals are checked by message
 * and by the absence of new rows.
 */
#include "app/sales/prescribers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sales/counter_test_fixture.hpp"

namespace rv::app {
namespace {

class PrescribersTest : public testing::CounterTest {
 protected:
  // Fields left out are sent as empty texts, which the add accepts for all but the name.
  AppResult<storage::Prescriber> add(std::string name, std::string reg_no = "",
                                     std::string clinic = "", std::string phone = "") {
    return create_prescriber(app(), actor_, AddPrescriberArgs{{name, reg_no, clinic, phone}});
  }
  // For set-up rows that are expected to succeed; a failure is reported with its message and an
  // empty record is returned.
  storage::Prescriber added(std::string name, std::string reg_no = "") {
    auto p = add(std::move(name), std::move(reg_no));
    EXPECT_TRUE(p.has_value()) << (p ? "" : p.error().message);
    return p ? *p : storage::Prescriber{};
  }
  // Reduces the answer to names in the order found, so one comparison checks both the matches and
  // their sorting.
  std::vector<std::string> names_found(const std::string& q) {
    auto found = search_prescribers(app(), actor_, SearchPrescribersArgs{q});
    EXPECT_TRUE(found.has_value());
    std::vector<std::string> names;
    if (found) {
      for (const auto& p : *found) names.push_back(p.name);
    }
    return names;
  }
};

TEST_F(PrescribersTest, AddCleansTheFieldsAndAuditsTheName) {
  auto p = add("  Dr.  Meera   Nair ", " KMC 4411 ", " City  Clinic ", "+91 98470 12345");
  ASSERT_TRUE(p.has_value()) << p.error().message;
  EXPECT_EQ(p->name, "Dr. Meera Nair");
  EXPECT_EQ(p->reg_no, "KMC 4411");
  EXPECT_EQ(p->clinic, "City Clinic");
  EXPECT_EQ(p->phone, "9847012345");
  EXPECT_EQ(last_audit_detail("prescribers.create"), R"({"name":"Dr. Meera Nair"})");
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'prescribers.create' "
                  "AND entity = 'prescribers' AND entity_id = ?1",
                  p->id.text()),
            1);
  EXPECT_EQ(count("SELECT count(*) FROM change_log WHERE entity = 'prescribers'"), 1);
}

TEST_F(PrescribersTest, TheSameNameInAnotherCaseAnswersTheStoredDoctorAndWritesNothing) {
  auto first = add("Dr. Meera Nair", "KMC 4411", "City Clinic", "9847012345");
  ASSERT_TRUE(first.has_value());
  // Put in directly, as the add itself has no way to make a switched-off doctor.
  put("prescribers", {{"name", "Dr. Old"}, {"active", 0}});  // switched off still counts
  // Differs in letter case and in a double space; the space is cleaned away before the lookup,
  // which then ignores case.
  auto again = add("DR. MEERA  NAIR", "OTHER", "Elsewhere", "");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->id, first->id);
  EXPECT_EQ(again->reg_no, "KMC 4411");
  EXPECT_EQ(again->clinic, "City Clinic");
  EXPECT_EQ(again->phone, "9847012345");
  auto old = add("dr. old");
  ASSERT_TRUE(old.has_value());
  // One row from the first add and one put in by hand; the two later adds found these and wrote
  // neither a row nor an audit entry.
  EXPECT_EQ(count("SELECT count(*) FROM prescribers"), 2);
  EXPECT_EQ(audit_count("prescribers.create"), 1);
}

TEST_F(PrescribersTest, RefusesFieldsInOrderAndWritesNothing) {
  struct Case {
    const char* name;
    PrescriberInput input;
    std::string message;
  };
  // The middle cases break two rules at once, so each message also shows which check comes first:
  // a long clinic, for one, is reported before a bad phone.
  const std::vector<Case> cases = {
      {"spaces only", {" \t ", "", "", ""}, "Doctor's name is required"},
      {"long name before blank checks", {std::string(121, 'n'), std::string(41, 'r'), "", ""},
       "Doctor's name is too long (max 120)"},
      {"long registration", {"Dr. A", std::string(41, 'r'), std::string(121, 'c'), ""},
       "Registration no. is too long (max 40)"},
      {"long clinic", {"Dr. A", "", std::string(121, 'c'), "12345"},
       "Clinic is too long (max 120)"},
      {"five-digit phone", {"Dr. A", "", "", "12345"},
       "invalid input: Phone number doesn't look right — use the 10-digit number"},
  };
  for (const auto& c : cases) {
    auto p = create_prescriber(app(), actor_, AddPrescriberArgs{c.input});
    ASSERT_FALSE(p.has_value()) << c.name;
    EXPECT_EQ(p.error(), AppError::validation(c.message)) << c.name;
  }
  EXPECT_EQ(count("SELECT count(*) FROM prescribers"), 0);
  EXPECT_EQ(audit_count("prescribers.create"), 0);
  // At the limits the fields pass.
  EXPECT_TRUE(add(std::string(120, 'n'), std::string(40, 'r'), std::string(120, 'c')).has_value());
}

TEST_F(PrescribersTest, SearchMatchesLiterallyByNameAnywhereOrRegistrationFromItsStart) {
  // The names are chosen in pairs: if % worked as a wildcard, "50%" would also find "Dr. 500
  // Club", and _ would match far more than "Dr_Under".
  added("Dr. Rao", "TN-100");
  added("Dr. 50% Off");
  added("Dr. 500 Club");
  added("Dr_Under", "X_1");
  added("Dr Under");
  added("Dr. Back\\slash");
  added("Anand", "KMC-7");
  struct Case {
    const char* q;
    std::vector<std::string> names;
  };
  // "100" finds nothing, because "TN-100" only ends with it and no name contains it; "tn-1"
  // matches from the start, in another letter case.
  const std::vector<Case> cases = {
      {"50%", {"Dr. 50% Off"}},
      {"_", {"Dr_Under"}},
      {"\\", {"Dr. Back\\slash"}},
      {"  rao ", {"Dr. Rao"}},
      {"tn-1", {"Dr. Rao"}},
      {"100", {}},  // a registration number matches only from its start
      {"kmc", {"Anand"}},
      {"nan", {"Anand"}},  // a name matches anywhere
  };
  for (const auto& c : cases) EXPECT_EQ(names_found(c.q), c.names) << c.q;
}

TEST_F(PrescribersTest, SearchListsActiveDoctorsMostBilledFirstThenByNameAtMostOneHundred) {
  const storage::Prescriber rao = added("rao");
  added("Bhat");
  added("anand");
  const storage::Prescriber zed = added("Zed");
  put("prescribers", {{"name", "Off Duty"}, {"active", 0}});
  put("prescribers", {{"name", "Gone"}, {"deleted_at", 5}});
  // Two cancelled bills put Zed ahead of rao's single one, so cancelled bills count in the order
  // too.
  for (int i = 0; i < 2; ++i) {
    put("sales", {{"prescriber_id", zed.id}, {"supply", "intra"}, {"status", "cancelled"}});
  }
  put("sales", {{"prescriber_id", rao.id}, {"supply", "intra"}});
  // A search of blanks lists everyone active. With no bills, anand comes before Bhat, so letter
  // case is ignored; the switched-off and the deleted doctor are left out.
  EXPECT_EQ(names_found(" "), (std::vector<std::string>{"Zed", "rao", "anand", "Bhat"}));

  // With the four active doctors from above this makes 104 matches, of which 100 are answered.
  for (int i = 0; i < 100; ++i) put("prescribers", {{"name", "Dr. " + std::to_string(1000 + i)}});
  const auto all = names_found("");
  ASSERT_EQ(all.size(), 100U);
  EXPECT_EQ(all.front(), "Zed");
}

// Calls the store directly, since create_prescriber reads back only an id it has just found or
// inserted.
TEST_F(PrescribersTest, AMissingDoctorIsNotFound) {
  auto db = lock_db(app());
  auto p = storage::get_prescriber(**db, storage::new_row_id());
  ASSERT_FALSE(p.has_value());
  EXPECT_EQ(map_storage_error(p.error()), AppError::not_found("prescriber not found"));
}

}  // namespace
}  // namespace rv::app
