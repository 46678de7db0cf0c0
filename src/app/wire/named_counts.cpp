/*
 * Converts between a JSON array of two-element arrays and a vector of pairs, stopping at the first
 * malformed pair.
 */
#include "app/wire/named_counts.hpp"

namespace rv::app::wire {

ReadResult<NamedCountList> NamedCounts::read(const Json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(describe_found(value), kExpectSequence));
  NamedCountList out;
  for (const Json& pair : value) {
    // The array and size tests must come first, since the indexing after them relies on both.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_number_integer()) {
      // The reason describes the whole pair, so ["users", 1.5] is reported as a sequence.
      return std::unexpected(invalid_type(describe_found(pair), kExpectSequence));
    }
    out.emplace_back(pair[0].get<std::string>(), pair[1].get<std::int64_t>());
  }
  return out;
}

void NamedCounts::write(std::string& out, const NamedCountList& counts) {
  write_array(out, counts, [](std::string& o, const auto& pair) {
    ArrayWriter two(o);
    write_string(two.element(), pair.first);
    write_int(two.element(), pair.second);
    two.close();
  });
}

}  // namespace rv::app::wire
