#pragma once
// What a value looks like on the wire, taken from the same kinds and layouts that read and
// write it, so a description of the wire (the front end's generated types) cannot drift from
// the wire itself. Every field of a layout carries the shape of its kind; a command row
// carries the shapes of its arguments and answer.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "app/wire/wire_enum.hpp"
#include "app/wire/writer.hpp"
#include "storage/identity.hpp"

namespace rv::app::wire {

enum class Presence;
template <class R>
struct WireRecord;

// How write_record writes a record: an object of its keys, or an array of its values in
// field order (a fixed pair such as [id, code]; the keys then only name the places).
enum class RecordForm : std::uint8_t { Object, Tuple };

struct Shape;
using ShapeOf = const Shape& (*)();

struct FieldShape {
  std::string_view key;
  Presence presence;
  ShapeOf shape = nullptr;  // null: the field's kind is not described
};
using FieldsOf = void (*)(std::vector<FieldShape>&);

struct Shape {
  enum class Kind : std::uint8_t {
    Number,  // any JSON number: money and quantities in whole units, counts, instants
    Text,
    Flag,
    Id,       // a UUID as text
    Null,     // an answer of null (an operation without a result)
    Enum,     // one of `names`
    Optional, // `element` or null
    List,     // an array of `element`
    Record,   // an object by the layout of `record_name`, its keys by `fields`
    Tuple,    // an array by the layout of `record_name`: one element per field, in order
    Union,    // any one of `alternatives`
    Opaque,   // written by code of its own: `type_name` is the C++ type
  };
  Kind kind = Kind::Opaque;
  std::span<const std::string_view> names{};
  ShapeOf element = nullptr;
  std::string_view (*record_name)() = nullptr;
  FieldsOf fields = nullptr;
  std::span<const ShapeOf> alternatives{};
  const std::type_info* type = nullptr;
};

template <class K>
const Shape& shape_of();

namespace detail {

template <class K>
struct KindShape {
  static Shape make() { return {.kind = Shape::Kind::Opaque, .type = &typeid(K)}; }
};
template <class E>
Shape enum_shape() {
  return {.kind = Shape::Kind::Enum, .names = std::span<const std::string_view>(WireEnum<E>::names)};
}
template <class R>
std::string_view record_name() {
  return WireRecord<R>::layout().type_name;
}
template <class R>
void record_fields(std::vector<FieldShape>& out) {
  for (const auto& field : WireRecord<R>::layout().fields) out.push_back({field.key, field.presence, field.shape});
}
template <class R>
Shape record_shape() {
  const bool tuple = WireRecord<R>::layout().form == RecordForm::Tuple;
  return {.kind = tuple ? Shape::Kind::Tuple : Shape::Kind::Record,
          .record_name = &record_name<R>,
          .fields = &record_fields<R>,
          .type = &typeid(R)};
}

}  // namespace detail

template <class K>
const Shape& shape_of() {
  static const Shape shape = detail::KindShape<K>::make();
  return shape;
}

// ---- the shape of an operation's result, as write_result writes it ----------------------

template <class T>
inline constexpr bool kShapeVector = false;
template <class T>
inline constexpr bool kShapeVector<std::vector<T>> = true;
template <class T>
inline constexpr bool kShapeOptional = false;
template <class T>
inline constexpr bool kShapeOptional<std::optional<T>> = true;

template <class T>
const Shape& result_shape();

namespace detail {
template <class T>
struct VariantShapes;
template <class... Ts>
struct VariantShapes<std::variant<Ts...>> {
  static constexpr ShapeOf alternatives[] = {&result_shape<Ts>...};
};
}  // namespace detail
template <class T>
inline constexpr bool kShapeVariant = false;
template <class... Ts>
inline constexpr bool kShapeVariant<std::variant<Ts...>> = true;

template <class T>
const Shape& result_shape() {
  static const Shape shape = [] -> Shape {
    if constexpr (std::is_void_v<T> || std::is_same_v<T, std::monostate>) {
      return {.kind = Shape::Kind::Null};
    } else if constexpr (kShapeVector<T>) {
      return {.kind = Shape::Kind::List, .element = &result_shape<typename T::value_type>};
    } else if constexpr (kShapeOptional<T>) {
      return {.kind = Shape::Kind::Optional, .element = &result_shape<typename T::value_type>};
    } else if constexpr (kShapeVariant<T>) {
      return {.kind = Shape::Kind::Union,
              .alternatives = std::span<const ShapeOf>(detail::VariantShapes<T>::alternatives)};
    } else if constexpr (std::is_same_v<T, bool>) {
      return {.kind = Shape::Kind::Flag};
    } else if constexpr (std::is_arithmetic_v<T>) {
      return {.kind = Shape::Kind::Number};
    } else if constexpr (std::is_convertible_v<T, std::string_view>) {
      return {.kind = Shape::Kind::Text};
    } else if constexpr (std::is_same_v<T, storage::RowId>) {
      return {.kind = Shape::Kind::Id};
    } else if constexpr (std::is_enum_v<T>) {
      return detail::enum_shape<T>();
    } else if constexpr (requires(std::string& out, const T& value) { write_value(out, value); }) {
      return {.kind = Shape::Kind::Opaque, .type = &typeid(T)};
    } else {
      return detail::record_shape<T>();
    }
  }();
  return shape;
}

// ---- the kinds of reader.hpp -------------------------------------------------------------

struct I64;
struct U32;
struct U64;
struct F64;
struct Text;
struct Flag;
struct Id;
template <class E>
struct Enum;
template <class K>
struct Opt;
template <class K>
struct ListOf;
template <class R>
struct Rec;

namespace detail {
template <class K>
  requires(std::is_same_v<K, I64> || std::is_same_v<K, U32> || std::is_same_v<K, U64> || std::is_same_v<K, F64>)
struct KindShape<K> {
  static Shape make() { return {.kind = Shape::Kind::Number}; }
};
template <>
struct KindShape<Text> {
  static Shape make() { return {.kind = Shape::Kind::Text}; }
};
template <>
struct KindShape<Flag> {
  static Shape make() { return {.kind = Shape::Kind::Flag}; }
};
template <>
struct KindShape<Id> {
  static Shape make() { return {.kind = Shape::Kind::Id}; }
};
template <class E>
struct KindShape<Enum<E>> {
  static Shape make() { return enum_shape<E>(); }
};
template <class K>
struct KindShape<Opt<K>> {
  static Shape make() { return {.kind = Shape::Kind::Optional, .element = &shape_of<K>}; }
};
template <class K>
struct KindShape<ListOf<K>> {
  static Shape make() { return {.kind = Shape::Kind::List, .element = &shape_of<K>}; }
};
template <class R>
struct KindShape<Rec<R>> {
  static Shape make() { return record_shape<R>(); }
};
}  // namespace detail

}  // namespace rv::app::wire
