/*
 * Saves CSV text where the user chose, with fields that a spreadsheet would run turned into plain
 * text. save_csv checks the path, passes the text through guard_csv_formulas, puts a byte-order
 * mark in front and writes the result atomically. The guard walks the text field by field in one
 * pass and only ever adds apostrophes.
 */
#include "app/files/save_csv.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "app/files/save_target.hpp"
#include "storage/user_files.hpp"

namespace rv::app {
namespace {

// Accepts an optional sign, at least one digit and, after a point, at least one more digit. So
// -5.00 is a number, while "-", "-.5", "5." and "1-2" are not.
bool is_number(std::string_view value) {
  std::size_t at = value.starts_with('-') || value.starts_with('+') ? 1 : 0;
  const std::size_t digits = at;
  while (at < value.size() && std::isdigit(static_cast<unsigned char>(value[at]))) ++at;
  if (at == digits) return false;
  if (at < value.size() && value[at] == '.') {
    const std::size_t fraction = ++at;
    while (at < value.size() && std::isdigit(static_cast<unsigned char>(value[at]))) ++at;
    if (at == fraction) return false;
  }
  return at == value.size();
}

bool starts_a_formula(std::string_view value) {
  return !value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos &&
         !is_number(value);
}

bool ends_with_csv(std::string_view path) {
  if (path.size() < 4) return false;
  std::string tail(path.substr(path.size() - 4));
  std::ranges::transform(tail, tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".csv";
}

}  // namespace

std::string guard_csv_formulas(std::string_view csv) {
  std::string out;
  out.reserve(csv.size());
  std::size_t at = 0;
  for (;;) {
    // A field starts at `at`.
    if (at < csv.size() && csv[at] == '"') {
      // Quoted: the value runs to the closing quote, "" standing for one quote.
      std::string value;
      std::size_t end = at + 1;
      while (end < csv.size() && !(csv[end] == '"' && (end + 1 == csv.size() || csv[end + 1] != '"'))) {
        // A quote met here is the first of a doubled pair, since a single one ends the loop.
        // Skipping it leaves the unescaped value for the formula check, while the output copies
        // the raw text.
        if (csv[end] == '"') ++end;
        value += csv[end++];
      }
      out += '"';
      if (starts_a_formula(value)) out += '\'';
      out.append(csv.substr(at + 1, end - at - 1));
      // Rests on the closing quote, or on the end of the text if there is none, so the code below
      // copies that quote once.
      at = end;
    } else {
      // CR LF counts as two separators with an empty field between them, which passes through
      // unchanged.
      const std::size_t stop = std::min(csv.find_first_of(",\r\n", at), csv.size());
      if (starts_a_formula(csv.substr(at, stop - at))) out += '\'';
    }
    // The rest of the field as it stands, a quoted field's closing quote included.
    const std::size_t stop = std::min(csv.find_first_of(",\r\n", at), csv.size());
    out.append(csv.substr(at, stop - at));
    if (stop == csv.size()) return out;
    out += csv[stop];
    at = stop + 1;
  }
}

AppResult<void> save_csv(AppState& app, const Actor&, const SaveCsvArgs& args) {
  if (!ends_with_csv(args.path)) return std::unexpected(AppError::validation("Save as a .csv file"));
  if (auto refused = refuse_private_target(app, args.path); !refused) return refused;
  // The mark is added after the guard; added before, it would hide a leading "=" in the first
  // field.
  std::string bytes = "\xEF\xBB\xBF" + guard_csv_formulas(args.contents);
  const auto failed = storage::write_file_atomically(
      args.path, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  if (failed) return std::unexpected(AppError::validation(fmt::format("Could not save: {}", failed.message())));
  return {};
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<SaveCsvArgs>& WireRecord<SaveCsvArgs>::layout() {
  static const RecordSpec<SaveCsvArgs> s{
      "SaveCsvArgs",
      {
          field<Text>("path", Presence::Required, &SaveCsvArgs::path),
          field<Text>("contents", Presence::Required, &SaveCsvArgs::contents),
      }};
  return s;
}

}  // namespace rv::app::wire
