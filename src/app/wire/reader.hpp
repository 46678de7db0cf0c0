#pragma once
// The one reader and writer of the program's own records. A record is described once as a
// table of fields (key, kind, presence) in declaration order, its layout; the reader below
// applies the wire rules to it (object or array form, unknown keys skipped, first failure
// wins, the fixed reason texts of reasons.hpp) and write_record writes it back, every field
// in layout order, so the two directions cannot disagree on a key or its place.
//
//   template <> const RecordSpec<RxLineInput>& WireRecord<RxLineInput>::layout() {
//     static const RecordSpec<RxLineInput> s{"RxLineInput", {
//         field<Id>("medicine_id", Presence::Required, &RxLineInput::medicine_id),
//         field<I64>("units", Presence::Required, &RxLineInput::units),
//         field<Text>("note", Presence::Defaulted, &RxLineInput::note)}};
//     return s;
//   }
//
// Values come from nlohmann::json, whose objects iterate in ascending byte order of their
// keys and keep the last of a repeated key; that order decides which of several bad values
// is reported. A parser that sees a repeated key notes it in the object under
// kRepeatedKeysMember (reasons.hpp); a record refuses a repeat of one of its own
// keys only, so a repeat inside a value the record ignores does no harm.
//
// Each kind reads (`static ReadResult<value_type> read(const Json&)`) and may write
// (`static void write(std::string&, const value_type&)`); a kind without write is written by
// the wire writer's write_value.
#include <bitset>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/wire/reasons.hpp"
#include "app/wire/wire_enum.hpp"
#include "app/wire/wire_shape.hpp"
#include "app/wire/writer.hpp"
#include "storage/identity.hpp"

namespace rv::app::wire {

using Json = nlohmann::json;
using Reason = std::string;
template <class T>
using ReadResult = std::expected<T, Reason>;

// ---- kinds of value ----------------------------------------------------------------------

// Signed 64-bit integer: money, quantities, counts, instants. No fraction or exponent, even
// on a whole value ("12.0" is refused).
struct I64 {
  using value_type = std::int64_t;
  static ReadResult<value_type> read(const Json& value);
  static void write(std::string& out, value_type value) { write_int(out, value); }
};
// Unsigned 32-bit integer: rates in basis points, line positions, column indexes.
struct U32 {
  using value_type = std::uint32_t;
  static ReadResult<value_type> read(const Json& value);
  static void write(std::string& out, value_type value) { write_uint(out, value); }
};
// Unsigned 64-bit integer: whole numbers that may not be negative (opening stock's prices
// and counts).
struct U64 {
  using value_type = std::uint64_t;
  static ReadResult<value_type> read(const Json& value);
};
// Any JSON number as a double (settings sizes).
struct F64 {
  using value_type = double;
  static ReadResult<value_type> read(const Json& value);
  static void write(std::string& out, value_type value) { write_number(out, value); }
};
// A JSON string; null is refused.
struct Text {
  using value_type = std::string;
  static ReadResult<value_type> read(const Json& value);
  static void write(std::string& out, const value_type& value) { write_string(out, value); }
};
struct Flag {
  using value_type = bool;
  static ReadResult<value_type> read(const Json& value);
  static void write(std::string& out, value_type value) { write_bool(out, value); }
};
// A UUID in any usual text form; written back lower-case with hyphens.
struct Id {
  using value_type = storage::RowId;
  static ReadResult<value_type> read(const Json& value);
  static void write(std::string& out, const value_type& value) { write_value(out, value); }
};
// An enumeration by wire name: a string, or an object whose one key is the name over null.
template <class E>
struct Enum {
  using value_type = E;
  static ReadResult<E> read(const Json& value) { return read_enum<E>(value); }
  static void write(std::string& out, E value) { write_string(out, wire_name(value)); }
};

// Whether the wire writer's write_value takes a T (lists and optionals by their elements).
template <class T>
inline constexpr bool kWritable = requires(std::string& out, const T& value) { write_value(out, value); };
template <class T>
inline constexpr bool kWritable<std::vector<T>> = kWritable<T>;
template <class T>
inline constexpr bool kWritable<std::optional<T>> = kWritable<T>;

// Whether values of kind K can be written: by K::write, or by write_value. A kind that can't
// (a reader-only kind of an input record) leaves its field without a writer.
template <class K>
concept KindWrites =
    requires(std::string& out, const typename K::value_type& value) { K::write(out, value); } ||
    kWritable<typename K::value_type>;

// Writes a value of kind K: K::write when the kind has one, else the writer's write_value.
template <class K>
void write_kind(std::string& out, const typename K::value_type& value) {
  if constexpr (requires { K::write(out, value); }) {
    K::write(out, value);
  } else {
    write_value(out, value);
  }
}

// Null (or, for a field, absence) is none.
template <class K>
struct Opt {
  using value_type = std::optional<typename K::value_type>;
  static ReadResult<value_type> read(const Json& value) {
    if (value.is_null()) return value_type{};
    auto inner = K::read(value);
    if (!inner) return std::unexpected(std::move(inner).error());
    return value_type{std::move(*inner)};
  }
  static void write(std::string& out, const value_type& value)
    requires KindWrites<K>
  {
    if (value) {
      write_kind<K>(out, *value);
    } else {
      write_null(out);
    }
  }
};
// A JSON array of K, in order; the first bad element fails the list.
template <class K>
struct ListOf {
  using value_type = std::vector<typename K::value_type>;
  static ReadResult<value_type> read(const Json& value) {
    if (!value.is_array()) return std::unexpected(invalid_type(describe_found(value), kExpectSequence));
    value_type out;
    out.reserve(value.size());
    for (const Json& element : value) {
      auto item = K::read(element);
      if (!item) return std::unexpected(std::move(item).error());
      out.push_back(std::move(*item));
    }
    return out;
  }
  static void write(std::string& out, const value_type& values)
    requires KindWrites<K>
  {
    ArrayWriter array(out);
    for (const auto& value : values) write_kind<K>(array.element(), value);
    array.close();
  }
};

template <class K>
inline constexpr bool kIsOpt = false;
template <class K>
inline constexpr bool kIsOpt<Opt<K>> = true;

// ---- records -----------------------------------------------------------------------------

enum class Presence {
  Required,   // must be given; the array form must reach it
  Optional,   // absence is none (the kind is Opt); the array form must still hold it
  Defaulted,  // absence keeps the record's default; may be left off the end of an array
};

// The short names every field table uses.
inline constexpr Presence kRequired = Presence::Required;
inline constexpr Presence kOptional = Presence::Optional;
inline constexpr Presence kDefaulted = Presence::Defaulted;

template <class R>
struct FieldSpec {
  std::string_view key;
  Presence presence = Presence::Required;
  std::function<ReadResult<void>(const Json&, R&)> read;
  // Appends the member's JSON value; empty for a kind that only reads (write_record then
  // fails with std::bad_function_call).
  std::function<void(std::string&, const R&)> write;
  ShapeOf shape = nullptr;  // what the value looks like, for the front end's generated types
};

template <class R>
struct RecordSpec {
  std::string_view type_name;  // "BillLineInput": messages say "struct BillLineInput"
  std::vector<FieldSpec<R>> fields;
  RecordForm form = RecordForm::Object;  // how write_record writes it; both forms read
};

// Specialise layout() for each record that crosses the wire, in either direction. The record's
// member initialisers are its defaults.
template <class R>
struct WireRecord {
  static const RecordSpec<R>& layout();
};

template <class K, class R, class M>
FieldSpec<R> field(std::string_view key, Presence presence, M R::*member) {
  static_assert(std::is_same_v<M, typename K::value_type>, "field kind does not match member");
  FieldSpec<R> entry{key, presence, [member](const Json& value, R& record) -> ReadResult<void> {
                      auto read = K::read(value);
                      if (!read) return std::unexpected(std::move(read).error());
                      record.*member = std::move(*read);
                      return {};
                    },
                    {},
                    &shape_of<K>};
  if constexpr (KindWrites<K>) {
    entry.write = [member](std::string& out, const R& record) { write_kind<K>(out, record.*member); };
  }
  return entry;
}

// The first of the layout's own keys that the object repeats, if any.
template <class R>
std::optional<std::string> repeated_field(const Json& object, const RecordSpec<R>& layout) {
  auto marked = object.find(kRepeatedKeysMember);
  if (marked == object.end() || !marked->is_array()) return std::nullopt;
  for (const Json& key : *marked) {
    if (!key.is_string()) continue;
    const auto& text = key.get_ref<const std::string&>();
    for (const auto& field : layout.fields) {
      if (field.key == text) return text;
    }
  }
  return std::nullopt;
}

inline constexpr std::size_t kMaxRecordFields = 96;

template <class R>
ReadResult<R> read_record(const Json& value, const RecordSpec<R>& layout) {
  const auto& fields = layout.fields;
  R record{};
  if (value.is_object()) {
    if (auto repeated = repeated_field(value, layout)) return std::unexpected(duplicate_field(*repeated));
    std::bitset<kMaxRecordFields> given;
    for (const auto& [key, member] : value.items()) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key.size() != key.size() || fields[i].key != key) continue;
        auto read = fields[i].read(member, record);
        if (!read) return std::unexpected(std::move(read).error());
        given.set(i);
        break;
      }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!given.test(i) && fields[i].presence == Presence::Required)
        return std::unexpected(missing_field(fields[i].key));
    }
    return record;
  }
  if (value.is_array()) {
    std::size_t given = value.size() < fields.size() ? value.size() : fields.size();
    for (std::size_t i = 0; i < given; ++i) {
      auto read = fields[i].read(value[i], record);
      if (!read) return std::unexpected(std::move(read).error());
    }
    for (std::size_t i = given; i < fields.size(); ++i) {
      if (fields[i].presence != Presence::Defaulted)
        return std::unexpected(invalid_length(i, expect_struct_elements(layout.type_name, fields.size())));
    }
    if (value.size() > fields.size()) return std::unexpected(invalid_length(value.size(), kExpectFewer));
    return record;
  }
  return std::unexpected(invalid_type(describe_found(value), expect_struct(layout.type_name)));
}

// Appends the record as one object, or for a tuple as one array: every field of the layout,
// in layout order.
template <class R>
void write_record(std::string& out, const R& record, const RecordSpec<R>& layout) {
  if (layout.form == RecordForm::Tuple) {
    ArrayWriter array(out);
    for (const auto& field : layout.fields) field.write(array.element(), record);
    array.close();
    return;
  }
  ObjectWriter object(out);
  for (const auto& field : layout.fields) field.write(object.key(field.key), record);
  object.close();
}

// A result as the row form writes it: a list or an optional element by element, a variant by
// the alternative it holds (std::monostate as null); a value the writer's write_value takes
// (a number, a text, an enumeration, a record with a write_value of its own beside it) by
// that; any other record by its layout.
template <class T>
void write_result(std::string& out, const T& value);

template <class T>
inline constexpr bool kIsList = false;
template <class T>
inline constexpr bool kIsList<std::vector<T>> = true;
template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;
template <class T>
inline constexpr bool kIsVariant = false;
template <class... Ts>
inline constexpr bool kIsVariant<std::variant<Ts...>> = true;

template <class T>
void write_result(std::string& out, const T& value) {
  if constexpr (kIsList<T>) {
    ArrayWriter array(out);
    for (const auto& element : value) write_result(array.element(), element);
    array.close();
  } else if constexpr (kIsOptional<T>) {
    if (value) {
      write_result(out, *value);
    } else {
      write_null(out);
    }
  } else if constexpr (kIsVariant<T>) {
    std::visit([&out](const auto& held) { write_result(out, held); }, value);
  } else if constexpr (std::is_same_v<T, std::monostate>) {
    write_null(out);
  } else if constexpr (requires { write_value(out, value); }) {
    write_value(out, value);
  } else {
    write_record(out, value, WireRecord<T>::layout());
  }
}

// A nested record read and written by its own layout.
template <class R>
struct Rec {
  using value_type = R;
  static ReadResult<R> read(const Json& value) { return read_record(value, WireRecord<R>::layout()); }
  static void write(std::string& out, const R& value) { write_record(out, value, WireRecord<R>::layout()); }
};

// A field of a record that is only ever answered: the member written as write_result writes
// it (a list or optional element by element, a record by its layout), its shape taken from the
// member's type. Such a record is never read, so the field has no reader.
template <class R, class M>
FieldSpec<R> answer(std::string_view key, M R::*member) {
  return {key, Presence::Required, {},
          [member](std::string& out, const R& record) { write_result(out, record.*member); },
          &result_shape<M>};
}

// ---- plain readers -----------------------------------------------------------------------
// `(const json&) -> ReadResult<T>`, the shape the command frame's Args::get takes:
//   a.get("token", wire::read_text); a.get("id", wire::read_row_id);
//   a.get("input", wire::read<Rec<X>>); a.get("lines", wire::read<ListOf<Rec<X>>>);

inline ReadResult<std::int64_t> read_i64(const Json& value) { return I64::read(value); }
inline ReadResult<std::uint32_t> read_u32(const Json& value) { return U32::read(value); }
inline ReadResult<std::string> read_text(const Json& value) { return Text::read(value); }
inline ReadResult<storage::RowId> read_row_id(const Json& value) { return Id::read(value); }

// Any kind as a plain reader: wire::read<Opt<Id>>, wire::read<Enum<DateOrder>>.
template <class K>
ReadResult<typename K::value_type> read(const Json& value) {
  return K::read(value);
}

}  // namespace rv::app::wire
