/*
 * Builds a JSON value from parser events while checking depth and noting repeated keys. The parser
 * calls the builder for each token; open and place both go through put, which hangs the value on
 * the innermost open container, and the end events take that container off the stack. A handler
 * that returns false stops the parse, and the error it left behind becomes the answer.
 */
#include "app/wire/json_text.hpp"

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/wire/reasons.hpp"

namespace rv::app::wire {
namespace {

using Json = nlohmann::json;

// nlohmann's SAX interface, building the value as the default parser does.
class ValueBuilder {
 public:
  // Both references are kept, so the root and the rules must outlive the builder.
  ValueBuilder(Json& root, const JsonTextRules& rules) : root_(root), rules_(rules) {}

  bool null() { return place(Json(nullptr)); }
  bool boolean(bool value) { return place(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return place(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return place(Json(value)); }
  bool string(Json::string_t& value) { return place(Json(std::move(value))); }
  bool binary(Json::binary_t& value) { return place(Json::binary(std::move(value))); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool key(Json::string_t& key) {
    Open& top = open_.back();
    // The first sight of a key goes into the set; each later one is listed, so a key given three
    // times is listed twice.
    if (top.keys && !top.keys->insert(key).second) top.repeated.push_back(key);
    top.key = std::move(key);
    return true;
  }
  bool end_object() {
    Open& top = open_.back();
    if (!top.repeated.empty()) (*top.value)[std::string(kRepeatedKeysMember)] = std::move(top.repeated);
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() {
    open_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    error_ = JsonTextError{false, error.what()};
    return false;
  }

  std::optional<JsonTextError> error() const { return error_; }

 private:
  struct Open {
    Json* value;
    std::string key;  // an object's key waiting for its value
    std::optional<std::set<std::string, std::less<>>> keys;
    std::vector<std::string> repeated;
  };

  // Puts the value where the text has it; the pointer stays good while the value is the last
  // thing added to its parent, which holds for every container still open.
  Json* put(Json&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Open& parent = open_.back();
    if (parent.value->is_array()) {
      // Growing the array may move its earlier elements, but their containers are closed and no
      // longer pointed to.
      parent.value->push_back(std::move(value));
      return &parent.value->back();
    }
    // A repeated key finds its old slot here, and the assignment below lets the last value win.
    Json& slot = (*parent.value)[parent.key];
    slot = std::move(value);
    return &slot;
  }
  bool place(Json&& value) {
    put(std::move(value));
    return true;
  }
  bool open(Json&& container) {
    // With max_depth 2, "[[[]]]" opens with 0 and then 1 containers open, and is refused at the
    // third, which finds 2.
    if (rules_.max_depth != 0 && open_.size() >= rules_.max_depth) {
      error_ = JsonTextError{true, {}};
      return false;
    }
    const bool outermost = open_.empty();
    // Asked before put moves the container away, since a moved-from value is null.
    const bool object = container.is_object();
    Json* value = put(std::move(container));
    Open entry{value, {}, std::nullopt, {}};
    if (object && !outermost && rules_.note_repeated_keys) entry.keys.emplace();
    open_.push_back(std::move(entry));
    return true;
  }

  Json& root_;
  const JsonTextRules& rules_;
  std::vector<Open> open_;
  std::optional<JsonTextError> error_;
};

}  // namespace

std::expected<Json, JsonTextError> parse_json_text(std::string_view text, const JsonTextRules& rules) {
  Json root;
  ValueBuilder builder(root, rules);
  const bool read = Json::sax_parse(text, &builder);
  if (!read) return std::unexpected(builder.error().value_or(JsonTextError{false, "unreadable JSON"}));
  return root;
}

}  // namespace rv::app::wire
