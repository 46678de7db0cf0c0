#pragma once
// Command texts turned into JSON values in one pass over the text. nlohmann's callback parser
// looks through the whole enclosing array for a discarded value each time an element ends, so
// a long list of records took time by the square of its length (20,000 bill lines: seconds;
// 100,000: no answer). This builder keeps only the containers still open, and the reader's
// own limits then refuse a list that is too long.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace rv::app::wire {

struct JsonTextRules {
  // An object or array that opens with this many containers already open refuses the text;
  // 0 allows any depth.
  std::size_t max_depth = 0;
  // Every object but the outermost notes the keys it repeats under kRepeatedKeysMember
  // (reasons.hpp), for the record that reads it; the value kept is the last one.
  bool note_repeated_keys = false;
};

struct JsonTextError {
  bool too_deep = false;  // false: the text is no JSON
  std::string what;       // the parser's own description (empty when too deep)
};

std::expected<nlohmann::json, JsonTextError> parse_json_text(std::string_view text,
                                                             const JsonTextRules& rules);

}  // namespace rv::app::wire
