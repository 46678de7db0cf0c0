#pragma once
// GST state and union territory codes with their names.
#include <array>
#include <optional>
#include <string_view>

namespace rv::domain {

struct GstState {
  std::string_view code;  // two digits, "01".."38", "97"
  std::string_view name;
};

// The 37 rows in code order (25 and 28 are not codes).
extern const std::array<GstState, 37> kGstStates;

// The name for exactly this code text (no trimming or zero-filling); none when unknown.
std::optional<std::string_view> gst_state_name(std::string_view code);

}  // namespace rv::domain
