#pragma once
// The key of an edit on the wire: a two-element array [UUID text, integer], the row being
// edited and the version the user saw. Read into any record of an `id` and a `version`.
#include <cstdint>

#include "app/wire/reader.hpp"

namespace rv::app::wire {

template <class Key>
struct IdVersion {
  using value_type = Key;
  static ReadResult<Key> read(const Json& value) {
    if (!value.is_array())
      return std::unexpected(invalid_type(describe_found(value), "a tuple of size 2"));
    if (value.size() != 2)
      return std::unexpected(invalid_length(value.size(), "a tuple of size 2"));
    auto id = Id::read(value[0]);
    if (!id) return std::unexpected(std::move(id).error());
    auto version = I64::read(value[1]);
    if (!version) return std::unexpected(std::move(version).error());
    Key key{};
    key.id = *id;
    key.version = *version;
    return key;
  }
};

}  // namespace rv::app::wire
