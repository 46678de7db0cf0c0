/*
 * Turns the remembered column choices and item matches into JSON text and back, and merges new
 * matches into old ones. A load goes from the meta row to a parsed JSON value to the typed value;
 * the first step that fails ends it, and a missing row is an empty success. Column choices follow
 * the record layout below in both directions, while the matches are written and read by hand
 * because their object keys are data. Merging works on a map in memory, so the caller loads it
 * first and stores the new text afterwards.
 */
#include "app/import/column_memory.hpp"

#include <algorithm>

#include "app/wire/reasons.hpp"
#include "domain/checks.hpp"
#include "domain/try.hpp"
#include "storage/meta.hpp"

namespace rv::app {

namespace wire {
using enum Presence;

// The names and their order belong to the stored format: a text in array form is read by position,
// so moving a field would misread it, and renaming a required one makes objects already stored
// fail.
template <>
const RecordSpec<SavedCols>& WireRecord<SavedCols>::layout() {
  static const RecordSpec<SavedCols> s{
      "SavedCols",
      {field<Text>("signature", Required, &SavedCols::signature),
       field<ListOf<Rec<ColumnMap>>>("columns", Required, &SavedCols::columns),
       field<Enum<DateOrder>>("date_order", Required, &SavedCols::date_order)}};
  return s;
}

template <>
const RecordSpec<PurchaseMatch>& WireRecord<PurchaseMatch>::layout() {
  static const RecordSpec<PurchaseMatch> s{
      "PurchaseMatch",
      {field<Text>("item", Required, &PurchaseMatch::item),
       field<Id>("medicine_id", Required, &PurchaseMatch::medicine_id)}};
  return s;
}
}  // namespace wire

namespace {

storage::StorageError json_error(std::string reason) {
  return storage::JsonError{std::move(reason)};
}

// Stored text parsed, or the JSON StorageError.
storage::StorageResult<nlohmann::json> parse_stored(const std::string& text) {
  // The last argument turns exceptions off, so bad text such as "not json" comes back as a
  // discarded value and is tested below.
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return std::unexpected(json_error("expected a JSON value"));
  return parsed;
}

}  // namespace

std::string purchase_cols_key(const storage::RowId& supplier_id) {
  return "purchase_import_cols:" + supplier_id.text();
}
std::string purchase_alias_key(const storage::RowId& supplier_id) {
  return "purchase_import_alias:" + supplier_id.text();
}

storage::StorageResult<void> save_column_map(storage::Db& db, std::string_view key,
                                             const SavedCols& saved) {
  std::string text;
  wire::write_record(text, saved, wire::WireRecord<SavedCols>::layout());
  return storage::meta_set(db, key, text);
}

storage::StorageResult<std::optional<SavedCols>> load_column_map(storage::Db& db,
                                                                 std::string_view key) {
  RV_ASSIGN(const auto stored, storage::meta_get(db, key));
  if (!stored) return std::optional<SavedCols>{};
  RV_ASSIGN(const auto json, parse_stored(*stored));
  auto saved = wire::read<wire::Rec<SavedCols>>(json);
  if (!saved) return std::unexpected(json_error(std::move(saved).error()));
  return std::optional<SavedCols>(std::move(*saved));
}

std::optional<SavedCols> match_saved_columns(std::optional<SavedCols> saved,
                                             std::string_view signature) {
  // Column numbers hold only for the same titles in the same order, since one inserted title
  // shifts those after it.
  if (saved && saved->signature == signature) return saved;
  return std::nullopt;
}

storage::StorageResult<std::optional<PurchaseMatches>> load_purchase_matches(storage::Db& db,
                                                                             std::string_view key) {
  RV_ASSIGN(const auto stored, storage::meta_get(db, key));
  if (!stored) return std::optional<PurchaseMatches>{};
  RV_ASSIGN(const auto json, parse_stored(*stored));
  // items() would also walk an array, with its indexes as keys, so anything but an object has to
  // stop here.
  if (!json.is_object()) {
    return std::unexpected(json_error(wire::invalid_type(wire::describe_found(json), "a map")));
  }
  PurchaseMatches matches;
  for (const auto& [name_key, value] : json.items()) {
    if (!value.is_array()) {
      return std::unexpected(
          json_error(wire::invalid_type(wire::describe_found(value), "a tuple of size 2")));
    }
    // Must come before value[0] and value[1]: on a const array an index past the end is undefined.
    if (value.size() != 2) {
      return std::unexpected(json_error(wire::invalid_length(value.size(), "a tuple of size 2")));
    }
    auto id = wire::read_row_id(value[0]);
    if (!id) return std::unexpected(json_error(std::move(id).error()));
    auto at = wire::read_i64(value[1]);
    if (!at) return std::unexpected(json_error(std::move(at).error()));
    matches[name_key] = {*id, *at};
  }
  return std::optional<PurchaseMatches>(std::move(matches));
}

std::string purchase_matches_json(const PurchaseMatches& matches) {
  std::string text;
  wire::ObjectWriter object(text);
  for (const auto& [name_key, match] : matches) {
    std::string& out = object.key(name_key);
    out.push_back('[');
    wire::write_value(out, match.medicine_id);
    out.push_back(',');
    wire::write_int(out, match.at);
    out.push_back(']');
  }
  object.close();
  return text;
}

AppResult<void> merge_purchase_matches(
    PurchaseMatches& stored, std::span<const PurchaseMatch> matches, std::int64_t now,
    const std::function<AppResult<void>(const storage::RowId&)>& check_medicine) {
  // Counts the entries as given, before empty and repeated keys fall away.
  if (matches.size() > kMaxMatchesPerRequest) {
    return std::unexpected(validation_error("Too many matches at once"));
  }
  // Works on a copy: a refusal halfway returns early, and the caller's map must then be as it was.
  PurchaseMatches merged = stored;
  for (const PurchaseMatch& match : matches) {
    std::string name_key = domain::make_name_key(match.item);
    if (name_key.empty()) continue;
    RV_TRY(check_medicine(match.medicine_id));
    merged[std::move(name_key)] = {match.medicine_id, now};
  }
  if (merged.size() > kMaxRememberedMatches) {
    std::vector<PurchaseMatches::iterator> by_time;
    by_time.reserve(merged.size());
    for (auto it = merged.begin(); it != merged.end(); ++it) by_time.push_back(it);
    // Partitions without a full sort: the 5,000 with the largest time come first, in no set order.
    // With 5,100 entries, positions 5,000 to 5,099 are dropped; among equal times, which ones go
    // is not fixed.
    std::nth_element(by_time.begin(), by_time.begin() + kMaxRememberedMatches, by_time.end(),
                     [](const auto& a, const auto& b) { return a->second.at > b->second.at; });
    std::vector<std::string> dropped;
    for (auto it = by_time.begin() + kMaxRememberedMatches; it != by_time.end(); ++it) {
      dropped.push_back((*it)->first);
    }
    for (const auto& name_key : dropped) merged.erase(name_key);
  }
  stored = std::move(merged);
  return {};
}

}  // namespace rv::app
