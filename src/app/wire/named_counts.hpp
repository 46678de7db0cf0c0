#pragma once
// A list of (name, count) pairs on the wire: [["users", 3], ["sales", 0], …], in list order.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/wire/reader.hpp"

namespace rv::app::wire {

using NamedCountList = std::vector<std::pair<std::string, std::int64_t>>;

struct NamedCounts {
  using value_type = NamedCountList;
  static ReadResult<value_type> read(const Json& value);
  static void write(std::string& out, const value_type& counts);
};

}  // namespace rv::app::wire
