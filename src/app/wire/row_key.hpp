#pragma once
// The `id` of the save commands: null creates a row, [id, version] edits the row the user saw
// at that version. Read by the Key kind, the pair's own reasons as the account save has them.
#include <cstdint>
#include <optional>

#include "app/wire/reader.hpp"
#include "storage/identity.hpp"

namespace rv::app {

struct RowKey {
  storage::RowId id;
  std::int64_t version = 0;
  bool operator==(const RowKey&) const = default;
};

}  // namespace rv::app

namespace rv::app::wire {

// [id text, version]; anything else "invalid type: {}, expected a tuple of size 2" or
// "invalid length {}, expected a tuple of size 2". Wrap in Opt<> for the null of a create.
struct Key {
  using value_type = RowKey;
  static ReadResult<RowKey> read(const Json& value) {
    constexpr std::string_view kExpectPair = "a tuple of size 2";
    if (!value.is_array()) return std::unexpected(invalid_type(describe_found(value), kExpectPair));
    if (value.size() != 2) return std::unexpected(invalid_length(value.size(), kExpectPair));
    auto id = Id::read(value[0]);
    if (!id) return std::unexpected(std::move(id).error());
    auto version = I64::read(value[1]);
    if (!version) return std::unexpected(std::move(version).error());
    return RowKey{*id, *version};
  }
};

}  // namespace rv::app::wire
