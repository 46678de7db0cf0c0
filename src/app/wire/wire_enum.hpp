#pragma once
// Enumerations on the wire: each travels as its lower-case wire name. A specialisation of
// WireEnum<E> lists the names in declaration order (the order of the members, and of the
// names in the unknown-variant reason); reading and writing follow from it.
#include <array>
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/wire/reasons.hpp"

namespace rv::app::wire {

// template <> struct WireEnum<E> { static constexpr std::array<std::string_view, N> names{...}; };
template <class E>
struct WireEnum;

template <class E>
std::string_view wire_name(E value) {
  return WireEnum<E>::names[static_cast<std::size_t>(value)];
}

// The member whose wire name is exactly `name` (case-sensitive), or the unknown-variant reason.
template <class E>
std::expected<E, std::string> enum_from_name(std::string_view name) {
  const auto& names = WireEnum<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::unexpected(unknown_variant(name, std::span<const std::string_view>(names)));
}

// A string holding the name, or an object whose one key is the name and whose value is null.
// Other objects: invalid value (map, "map with a single key"); a non-null value under the key:
// invalid type (expected "unit"); any other JSON type: invalid type ("string or map").
template <class E>
std::expected<E, std::string> read_enum(const nlohmann::json& value) {
  if (value.is_string()) return enum_from_name<E>(value.get_ref<const std::string&>());
  if (value.is_object()) {
    if (auto marked = value.find(kRepeatedKeysMember); marked != value.end() && marked->is_array() &&
                                                       !marked->empty() && marked->front().is_string())
      return std::unexpected(duplicate_field(marked->front().get_ref<const std::string&>()));
    if (value.size() != 1) return std::unexpected(invalid_value("map", kExpectSingleKey));
    auto only = value.begin();
    auto member = enum_from_name<E>(only.key());
    if (!member) return member;
    if (!only.value().is_null())
      return std::unexpected(invalid_type(describe_found(only.value()), kExpectUnit));
    return member;
  }
  return std::unexpected(invalid_type(describe_found(value), kExpectStringOrMap));
}

}  // namespace rv::app::wire
