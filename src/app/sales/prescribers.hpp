#pragma once
// The counter's doctors: the search that fills a bill's prescriber and the add in passing.
// Both bodies run behind the sales_write guard of their command rows.
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "storage/sales/prescriber_store.hpp"

namespace rv::app {

// A doctor as typed at the counter; every field is cleaned before it is used.
struct PrescriberInput {
  std::string name;
  std::string reg_no;
  std::string clinic;
  std::string phone;
};

struct AddPrescriberArgs {
  PrescriberInput input;
};
struct SearchPrescribersArgs {
  std::string q;
};

// The body of add_prescriber. Refuses, in this order (Validation): the name cleaned to at most
// 120 characters ("Doctor's name is too long (max 120)") and not empty ("Doctor's name is
// required"); the registration number (40, "Registration no."); the clinic (120, "Clinic");
// the phone ("invalid input: Phone number doesn't look right — use the 10-digit number").
// Then, under one hold of the database lock: a live prescriber of the same name in any ASCII
// letter case is answered as stored and nothing is written (the other fields given now are
// dropped); otherwise the row and the audit entry "prescribers.create" {name} are written in
// one transaction and the new prescriber is answered as read back.
AppResult<storage::Prescriber> create_prescriber(AppState& app, const Actor& actor,
                                                 const AddPrescriberArgs& in);

// The body of search_prescribers: find_prescribers under the database lock.
AppResult<std::vector<storage::Prescriber>> search_prescribers(AppState& app, const Actor& actor,
                                                               const SearchPrescribersArgs& in);

}  // namespace rv::app
