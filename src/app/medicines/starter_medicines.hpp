#pragma once
// The starter catalogue offered to a shop: each entry with whether the shop already has it,
// and the adding of the picked entries as medicines without stock or prices. Both need
// catalog_write. An entry is present when an active medicine has its name and maker keys.
#include <cstdint>
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "domain/enums.hpp"
#include "domain/money.hpp"

namespace rv::app {

struct StarterEntry {
  std::int64_t index = 0;  // position in the catalogue, from 0: what a pick names
  std::string name;
  std::string salt;
  std::string manufacturer;
  std::string pack_label;
  std::string category;
  domain::Schedule schedule = domain::Schedule::None;
  domain::BasisPoints gst_rate_bp = 0;
  bool present = false;
};

struct AddStarterArgs {
  std::vector<std::uint32_t> picks;  // empty: the whole catalogue
};

struct StarterAdded {
  std::int64_t added = 0;
  std::int64_t skipped = 0;  // picks (repeats included) not added
};

// Every entry of the catalogue in its order.
AppResult<std::vector<StarterEntry>> starter_list(AppState& app, const Actor& actor);

// Adds the picked entries in the order picked, in one transaction audited
// "medicines.starter" {added} (no transaction when nothing is new). A pick beyond the
// catalogue refuses the whole call with "That medicine is not on the list"; an entry already
// present, or picked again, is skipped.
AppResult<StarterAdded> add_starter(AppState& app, const Actor& actor, const AddStarterArgs& args);

}  // namespace rv::app
