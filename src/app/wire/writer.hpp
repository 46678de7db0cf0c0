#pragma once
// The one JSON writer of the program's own records: compact text (no white space at all),
// keys in the order they are written, every key always written (none as null, empty lists
// as []), non-ASCII text as raw UTF-8. Appends into one growing string; cannot fail.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/wire/wire_enum.hpp"
#include "storage/identity.hpp"

namespace rv::app::wire {

// JSON escapes for the quotation mark, the backslash and characters below U+0020 only.
void write_string(std::string& out, std::string_view text);
void write_int(std::string& out, std::int64_t value);
void write_uint(std::string& out, std::uint64_t value);
inline void write_bool(std::string& out, bool value) { out += value ? "true" : "false"; }
inline void write_null(std::string& out) { out += "null"; }
// Shortest text that reads back to the same double, keeping ".0" on whole values (20.0).
void write_number(std::string& out, double value);

inline void write_value(std::string& out, std::string_view value) { write_string(out, value); }
inline void write_value(std::string& out, const std::string& value) { write_string(out, value); }
inline void write_value(std::string& out, const char* value) { write_string(out, value); }
inline void write_value(std::string& out, bool value) { write_bool(out, value); }
inline void write_value(std::string& out, double value) { write_number(out, value); }
inline void write_value(std::string& out, std::nullptr_t) { write_null(out); }
// Identifiers: 36 lower-case characters with hyphens.
inline void write_value(std::string& out, const storage::RowId& id) { write_string(out, id.text()); }
template <class T>
  requires(std::signed_integral<T> && !std::same_as<T, char>)
void write_value(std::string& out, T value) {
  write_int(out, static_cast<std::int64_t>(value));
}
template <class T>
  requires(std::unsigned_integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>)
void write_value(std::string& out, T value) {
  write_uint(out, static_cast<std::uint64_t>(value));
}
// An enumeration with wire names.
template <class E>
  requires(std::is_enum_v<E> && requires { WireEnum<E>::names; })
void write_value(std::string& out, E value) {
  write_string(out, wire_name(value));
}
template <class T>
void write_value(std::string& out, const std::optional<T>& value);
template <class T>
void write_value(std::string& out, const std::vector<T>& values);

template <class T>
void write_value(std::string& out, const std::optional<T>& value) {
  if (value) {
    write_value(out, *value);
  } else {
    write_null(out);
  }
}

template <class T>
void write_value(std::string& out, const std::vector<T>& values) {
  out.push_back('[');
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out.push_back(',');
    write_value(out, values[i]);
  }
  out.push_back(']');
}

// One object being written: "{", then key/value pairs separated by ",", then "}".
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_.push_back('{'); }
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;

  // Writes the separator and `"key":`; the caller appends the value to the returned text.
  std::string& key(std::string_view key) {
    if (!first_) out_.push_back(',');
    first_ = false;
    write_string(out_, key);
    out_.push_back(':');
    return out_;
  }
  template <class T>
  ObjectWriter& field(std::string_view name, const T& value) {
    write_value(key(name), value);
    return *this;
  }
  void close() { out_.push_back('}'); }
  std::string& out() { return out_; }

 private:
  std::string& out_;
  bool first_ = true;
};

// One array being written; element() writes the separator before each element.
class ArrayWriter {
 public:
  explicit ArrayWriter(std::string& out) : out_(out) { out_.push_back('['); }
  ArrayWriter(const ArrayWriter&) = delete;
  ArrayWriter& operator=(const ArrayWriter&) = delete;

  std::string& element() {
    if (!first_) out_.push_back(',');
    first_ = false;
    return out_;
  }
  void close() { out_.push_back(']'); }

 private:
  std::string& out_;
  bool first_ = true;
};

// Writes `values` as an array, each element by `write_one(out, element)`.
template <class T, class F>
void write_array(std::string& out, const std::vector<T>& values, F&& write_one) {
  ArrayWriter array(out);
  for (const T& value : values) write_one(array.element(), value);
  array.close();
}

}  // namespace rv::app::wire
