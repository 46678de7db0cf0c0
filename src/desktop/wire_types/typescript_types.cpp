#include "desktop/wire_types/typescript_types.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "app/wire/reader.hpp"
#include "app/wire/wire_enums.hpp"

namespace rv::desktop {

namespace {

using app::wire::FieldShape;
using app::wire::FieldsOf;
using app::wire::Presence;
using app::wire::Shape;
using app::wire::ShapeOf;

// Arguments may leave out a Defaulted or Optional key; an answer writes every key.
enum class Side : std::uint8_t { Answer, Args };

std::string demangled(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                  &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string enum_type(std::span<const std::string_view> names);

// The kinds that read (and write) a value by code of their own.
std::string opaque_type(const Shape& shape) {
  const std::string name = demangled(*shape.type);
  if (name == "rv::app::wire::Key" || name.starts_with("rv::app::wire::IdVersion<")) return "[string, number]";
  if (name == "rv::app::UserKeyKind") return "[string, number] | null";
  if (name == "rv::app::wire::NamedCounts") return "[string, number][]";
  if (name.ends_with("::TakenAt")) return "string";
  if (name.ends_with("::SettingsName<rv::app::GstMode>")) return enum_type(app::wire::WireEnum<app::GstMode>::names);
  if (name.ends_with("::SettingsName<rv::app::SchedulePolicy>"))
    return enum_type(app::wire::WireEnum<app::SchedulePolicy>::names);
  return "unknown /* " + name + " */";
}

std::string enum_type(std::span<const std::string_view> names) {
  std::string out;
  for (std::string_view name : names) out += (out.empty() ? "\"" : " | \"") + std::string(name) + "\"";
  return out;
}

bool is_identifier(std::string_view key) {
  if (key.empty() || (key[0] >= '0' && key[0] <= '9')) return false;
  return std::ranges::all_of(key, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  });
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// Whether a type text is a union at its top level ("a | b", not "(a | b)[]"), so that a list
// of it needs parentheses.
bool union_of_several(std::string_view type) {
  int depth = 0;
  for (char c : type) {
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    if (c == '|' && depth == 0) return true;
  }
  return false;
}

std::vector<FieldShape> fields_of(FieldsOf fields) {
  std::vector<FieldShape> out;
  fields(out);
  return out;
}

class Writer {
 public:
  std::string type(const Shape& shape, Side side) {
    switch (shape.kind) {
      case Shape::Kind::Number: return "number";
      case Shape::Kind::Text: return "string";
      case Shape::Kind::Flag: return "boolean";
      case Shape::Kind::Id: return "Id";
      case Shape::Kind::Null: return "null";
      case Shape::Kind::Enum: return enum_type(shape.names);
      case Shape::Kind::Optional: return type(shape.element(), side) + " | null";
      case Shape::Kind::List: {
        const std::string element = type(shape.element(), side);
        return union_of_several(element) ? "(" + element + ")[]" : element + "[]";
      }
      case Shape::Kind::Record:
      case Shape::Kind::Tuple: return record_name(shape, side);
      case Shape::Kind::Union: return union_type(shape, side);
      case Shape::Kind::Opaque: return opaque_type(shape);
    }
    return "unknown";
  }

  // Each alternative once, in the variant's order, null last as an optional writes it.
  std::string union_type(const Shape& shape, Side side) {
    std::vector<std::string> parts;
    bool null = false;
    for (ShapeOf alternative : shape.alternatives) {
      std::string part = type(alternative(), side);
      if (part == "null") {
        null = true;
      } else if (std::ranges::find(parts, part) == parts.end()) {
        parts.push_back(std::move(part));
      }
    }
    if (null) parts.emplace_back("null");
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : " | ") + part;
    return out.empty() ? "never" : out;
  }

  // `{ key: T; … }` of a record's fields, inline.
  std::string object(FieldsOf fields, Side side) {
    std::string out = "{";
    bool first = true;
    for (const FieldShape& field : fields_of(fields)) {
      out += first ? " " : "; ";
      first = false;
      out += is_identifier(field.key) ? std::string(field.key) : quoted(field.key);
      // The session's caller sends the token of a command that reads it itself.
      if (side == Side::Args && (field.presence != Presence::Required || field.key == "token")) out += "?";
      out += ": ";
      out += field.shape ? type(field.shape(), side) : "unknown";
    }
    return first ? "Record<string, never>" : out + " }";
  }

  // Every record met, sorted by name: `interface Name { … }`.
  std::string records() {
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const Entry entry = entries_[i];
      const bool loose_args = entry.args && loose(i);
      if (entry.answer || (entry.args && !loose_args)) {
        out.emplace_back(entry.name, declaration(entry, entry.name, Side::Answer));
      }
      if (loose_args) {
        out.emplace_back(entry.name + "In", declaration(entry, entry.name + "In", Side::Args));
      }
    }
    std::ranges::sort(out);
    std::string text;
    for (const auto& [name, declared] : out) text += declared;
    return text;
  }

 private:
  struct Entry {
    std::string name;
    FieldsOf fields = nullptr;
    bool tuple = false;
    bool answer = false;
    bool args = false;
  };

  std::string declaration(const Entry& entry, const std::string& name, Side side) {
    if (entry.tuple) return tuple_declaration(name, entry.fields, side);
    // A type, not an interface: screens may take it where an index signature is asked for.
    std::string text = "export type " + name + " = {\n";
    const FieldsOf fields = entry.fields;
    for (const FieldShape& field : fields_of(fields)) {
      text += "  ";
      text += is_identifier(field.key) ? std::string(field.key) : quoted(field.key);
      if (side == Side::Args && field.presence != Presence::Required) text += "?";
      text += ": ";
      text += field.shape ? type(field.shape(), side) : "unknown";
      text += ";\n";
    }
    text += "};\n";
    return text;
  }

  // `[key: T, …]`: the keys only label the places.
  std::string tuple_declaration(const std::string& name, FieldsOf fields, Side side) {
    std::string text = "export type " + name + " = [";
    bool first = true;
    for (const FieldShape& field : fields_of(fields)) {
      text += first ? "" : ", ";
      first = false;
      text += is_identifier(field.key) ? std::string(field.key) : "_";
      if (side == Side::Args && field.presence == Presence::Defaulted) text += "?";
      text += ": ";
      text += field.shape ? type(field.shape(), side) : "unknown";
    }
    text += "];\n";
    return text;
  }

  std::size_t entry_of(const Shape& shape) {
    if (auto found = index_.find(shape.fields); found != index_.end()) return found->second;
    std::string name(shape.record_name());
    if (auto at = name.rfind("::"); at != std::string::npos) name = name.substr(at + 2);
    std::string unique = name;
    for (int n = 2; taken_.contains(unique); ++n) unique = name + std::to_string(n);
    taken_.insert(unique);
    entries_.push_back({unique, shape.fields, shape.kind == Shape::Kind::Tuple});
    index_.emplace(shape.fields, entries_.size() - 1);
    return entries_.size() - 1;
  }

  std::string record_name(const Shape& shape, Side side) {
    const std::size_t at = entry_of(shape);
    bool& seen = side == Side::Answer ? entries_[at].answer : entries_[at].args;
    if (!seen) {
      seen = true;
      // Meet the records inside it on the same side.
      for (const FieldShape& field : fields_of(shape.fields)) {
        if (field.shape) type(field.shape(), side);
      }
    }
    if (side == Side::Args && loose(at)) return entries_[at].name + "In";
    return entries_[at].name;
  }

  // Whether the record's argument form differs from its answer form: a key that may be left
  // out, here or in a record inside it.
  bool loose(std::size_t at) {
    std::set<std::size_t> visiting;
    return loose(at, visiting);
  }
  bool loose(std::size_t at, std::set<std::size_t>& visiting) {
    if (!visiting.insert(at).second) return false;
    for (const FieldShape& field : fields_of(entries_[at].fields)) {
      if (field.presence != Presence::Required) return true;
      if (field.shape && loose_shape(field.shape(), visiting)) return true;
    }
    return false;
  }
  bool loose_shape(const Shape& shape, std::set<std::size_t>& visiting) {
    switch (shape.kind) {
      case Shape::Kind::Optional:
      case Shape::Kind::List: return loose_shape(shape.element(), visiting);
      case Shape::Kind::Record:
      case Shape::Kind::Tuple: return loose(entry_of(shape), visiting);
      case Shape::Kind::Union:
        return std::ranges::any_of(shape.alternatives,
                                   [&](ShapeOf alternative) { return loose_shape(alternative(), visiting); });
      default: return false;
    }
  }

  std::vector<Entry> entries_;
  std::map<FieldsOf, std::size_t> index_;
  std::set<std::string> taken_;
};

}  // namespace

std::string typescript_wire_types(std::span<const CommandRow> rows) {
  std::vector<const CommandRow*> sorted;
  for (const CommandRow& row : rows) sorted.push_back(&row);
  std::ranges::sort(sorted, {}, &CommandRow::name);

  Writer writer;
  std::string commands = "export interface WireCommands {\n";
  for (const CommandRow* row : sorted) {
    commands += "  " + std::string(row->name) + ": { args: ";
    if (row->args) {
      std::string args = writer.object(row->args, Side::Args);
      // A guarded row reads the token before its input; the session's caller sends it.
      if (row->guard.kind != Guard::Kind::None) {
        args = args.starts_with("{ ") ? "{ token?: string; " + args.substr(2) : "{ token?: string }";
      }
      commands += args;
      commands += "; answer: " + writer.type(row->answer(), Side::Answer) + " };\n";
    } else {
      commands += "Record<string, unknown>; answer: unknown };\n";
    }
  }
  commands += "}\n";

  std::string text =
      "// Generated from the core's command rows and wire layouts by the wire_types program\n"
      "// (src/desktop/wire_types). Do not edit: rebuild and run `cmake --build <build> --target\n"
      "// update_wire_types`; the test wire_types_current fails while this file is stale.\n"
      "//\n"
      "// A record's type is its answer form, every key present (absent values null); where\n"
      "// arguments may leave keys out, its \"In\" form is the one the commands read.\n"
      "\n"
      "/** A UUID as text. */\n"
      "export type Id = string;\n\n";
  std::string records = writer.records();
  text += records;
  text += "\n";
  text += commands;
  return text;
}

}  // namespace rv::desktop
