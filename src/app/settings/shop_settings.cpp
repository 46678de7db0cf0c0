/*
 * Turns the settings record into JSON text and back, and keeps that text under one meta key. A
 * single layout serves both directions: serialize_shop_settings writes by it and
 * parse_shop_settings looks its keys up in it. Reading takes two passes: nlohmann's parser with a
 * callback that lifts out the top-level members and where they end, then the layout's field
 * readers on each member, so that a bad value can still be placed by line and column.
 * load_settings and save_shop_settings join this to the database.
 */
#include "app/settings/shop_settings.hpp"

#include <cstddef>
#include <iterator>
#include <vector>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "app/base/guards.hpp"
#include "app/base/mapped.hpp"
#include "app/base/read_connection.hpp"
#include "app/settings/shop_settings_fields.hpp"
#include "app/wire/reader.hpp"
#include "app/wire/wire_enums.hpp"
#include "app/wire/writer.hpp"
#include "domain/try.hpp"
#include "storage/meta.hpp"

namespace rv::app {
namespace {

// The settings' enumerations are read only from their name as a string (no single-key map
// form, unlike command enumerations).
template <class E>
struct SettingsName {
  using value_type = E;
  static wire::ReadResult<E> read(const wire::Json& value) {
    if (!value.is_string())
      return std::unexpected(wire::invalid_type(wire::describe_found(value), wire::kExpectString));
    return wire::enum_from_name<E>(value.get_ref<const std::string&>());
  }
  static void write(std::string& out, E value) { wire::write_string(out, wire::wire_name(value)); }
};

}  // namespace

namespace {

using wire::Json;

// Where a fault lies in the stored text, as the message shows it.
std::string at_position(std::string_view text, std::size_t consumed) {
  // For a text that is cut off, the parser can report a byte one past the end, and the loop below
  // must not read there.
  if (consumed > text.size()) consumed = text.size();
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < consumed; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return fmt::format(" at line {} column {}", line, consumed - line_start);
}

// An input iterator that publishes how far the parser has read, so a fault found in a value
// can be placed in the text.
struct CountingIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* at = nullptr;
  // Points at a variable of the caller, because the parser works on copies of the iterator and
  // they must all report to the same place.
  const char** reached = nullptr;

  reference operator*() const { return *at; }
  CountingIterator& operator++() {
    ++at;
    *reached = at;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at == other.at; }
};

struct TopMember {
  std::string key;     // empty for array elements
  Json value;
  // key_end places a repeated key and value_end a value that cannot be read; both count bytes from
  // the start of the text.
  std::size_t key_end = 0;
  std::size_t value_end = 0;
};

storage::JsonError json_error(std::string message, std::string_view text, std::size_t consumed) {
  return storage::JsonError{message + at_position(text, consumed)};
}

// nlohmann's parse error as the reader's own words: text after a complete record is
// "trailing characters"; anything else (an empty or cut-off text among them) keeps the
// parser's description without its prefix.
storage::JsonError syntax_error(const nlohmann::json::exception& error, bool record_complete,
                                std::string_view text, std::size_t byte) {
  if (record_complete) return json_error("trailing characters", text, byte);
  std::string what = error.what();
  auto colon = what.find(": ", what.find("column"));
  std::string description = colon == std::string::npos ? what : what.substr(colon + 2);
  return json_error(description, text, byte);
}

}  // namespace

ShopSettings shop_settings_defaults() { return ShopSettings{}; }

std::expected<ShopSettings, storage::JsonError> parse_shop_settings(std::string_view text) {
  const char* reached = text.data();
  auto consumed = [&] { return static_cast<std::size_t>(reached - text.data()); };
  std::vector<TopMember> members;
  std::string pending_key;
  std::size_t pending_key_end = 0;
  bool complete = false;  // the top-level value has ended
  // Members of the top-level object or array are taken out as they complete, in text order,
  // with where they end; repeated keys therefore stay visible.
  auto collect = [&](int depth, nlohmann::json::parse_event_t event, Json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    // Depth 0 is the top-level value itself. Once it has ended, a syntax error can only come from
    // the text behind it.
    if (depth == 0 && (event == Event::value || event == Event::object_end ||
                       event == Event::array_end)) {
      complete = true;
    }
    // Deeper events pass through, so a nested value is built up whole and is collected when it
    // ends at depth 1.
    if (depth != 1) return true;
    if (event == Event::key) {
      pending_key = parsed.get<std::string>();
      pending_key_end = consumed();
      return true;
    }
    if (event == Event::value || event == Event::object_end || event == Event::array_end) {
      members.push_back({std::move(pending_key), std::move(parsed), pending_key_end, consumed()});
      pending_key.clear();
      // The value has been moved out, so the parser is told to drop its own; top is later used
      // only to tell what kind of value it was.
      return false;
    }
    return true;
  };

  Json top;
  try {
    CountingIterator first{text.data(), &reached};
    CountingIterator last{text.data() + text.size(), &reached};
    top = Json::parse(first, last, collect);
  } catch (const nlohmann::json::parse_error& error) {
    return std::unexpected(syntax_error(error, complete, text, error.byte));
  } catch (const nlohmann::json::exception& error) {
    // Other exceptions, such as the one for a number too large for a double, carry no byte, so the
    // distance the parser has read is used.
    return std::unexpected(syntax_error(error, complete, text, consumed()));
  }

  const auto& layout = wire::WireRecord<ShopSettings>::layout();
  const auto& fields = layout.fields;
  ShopSettings settings;
  if (top.is_object()) {
    std::vector<bool> seen(fields.size(), false);
    for (const TopMember& member : members) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key.size() != member.key.size() || fields[i].key != member.key) continue;
        if (seen[i]) return std::unexpected(json_error(wire::duplicate_field(member.key), text, member.key_end));
        seen[i] = true;
        auto read = fields[i].read(member.value, settings);
        if (!read) return std::unexpected(json_error(read.error(), text, member.value_end));
        break;
      }
    }
    return settings;
  }
  if (top.is_array()) {
    for (std::size_t i = 0; i < members.size(); ++i) {
      // Reached in the course of the loop: with 66 values the first 65 are read, and a bad one
      // among them is reported before the length is.
      if (i >= fields.size()) {
        return std::unexpected(json_error(wire::invalid_length(members.size(), wire::kExpectFewer),
                                          text, members.back().value_end));
      }
      auto read = fields[i].read(members[i].value, settings);
      if (!read) return std::unexpected(json_error(read.error(), text, members[i].value_end));
    }
    return settings;
  }
  // Only a top-level string, number, boolean or null gets here, and the whole text has been read
  // by then.
  return std::unexpected(json_error(
      wire::invalid_type(wire::describe_found(top), wire::expect_struct(layout.type_name)), text,
      consumed()));
}

void serialize_shop_settings(std::string& out, const ShopSettings& settings) {
  wire::write_record(out, settings, wire::WireRecord<ShopSettings>::layout());
}

std::string shop_settings_json(const ShopSettings& settings) {
  std::string out;
  // Saves regrowth for an ordinary record; one with a logo can be far longer, and the string then
  // grows.
  out.reserve(2048);
  serialize_shop_settings(out, settings);
  return out;
}

AppResult<ShopSettings> load_settings(AppState& app) {
  std::optional<std::string> stored;
  {
    // The block gives the connection back before parsing starts; by then the text is held in
    // stored.
    auto db = read_db(app);
    if (!db) return std::unexpected(std::move(db.error()));
    RV_ASSIGN(stored, read_or_map(storage::meta_get(**db, kSettingsMetaKey)));
  }
  // Only an absent record gives the defaults. A text that cannot be read is an error, so it is not
  // passed off as a shop without settings.
  if (!stored) return shop_settings_defaults();
  auto settings = parse_shop_settings(*stored);
  if (!settings) return std::unexpected(map_storage_error(storage::StorageError(settings.error())));
  return std::move(*settings);
}

storage::StorageResult<void> save_shop_settings(storage::Db& db, const ShopSettings& settings) {
  return storage::meta_set(db, kSettingsMetaKey, shop_settings_json(settings));
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<ShopSettings>& WireRecord<ShopSettings>::layout() {
// #key makes the member's name its JSON key. Renaming a member therefore renames the stored key:
// an older text then holds an unknown key, which is skipped, and the member takes its default. The
// order of the list is also the order of the array form, so moving an entry changes how arrays are
// read.
#define RV_SETTINGS_FIELD(kind, key) field<kind>(#key, Presence::Defaulted, &ShopSettings::key),
  static const RecordSpec<ShopSettings> layout{"ShopSettings", {RV_SHOP_SETTINGS_FIELDS(RV_SETTINGS_FIELD)}};
#undef RV_SETTINGS_FIELD
  return layout;
}

}  // namespace rv::app::wire
