#pragma once
// A CSV text that the front end built, saved where the user chose.
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/wire/reader.hpp"

namespace rv::app {

struct SaveCsvArgs {
  std::string path;
  std::string contents;
};

// The text with every field that a spreadsheet would run as a formula made plain: a field
// whose value begins with "=", "+", "-", "@", TAB or CR and is not a number gets an apostrophe
// in front (inside its quotes when quoted). Fields are RFC 4180 (",", double quotes, CR LF or
// LF); everything else is kept byte for byte.
std::string guard_csv_formulas(std::string_view csv);

// Checks, in this order: the path ends in ".csv" (any case; Validation "Save as a .csv file");
// refuse_private_target. Writes the UTF-8 byte-order mark and the guarded text through a temporary sibling
// renamed over the path, so a failed write leaves an existing file whole (Validation
// "Could not save: {}" with the system's text). Nothing is audited or logged. The session
// guard is the row's.
AppResult<void> save_csv(AppState& app, const Actor& actor, const SaveCsvArgs& args);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<SaveCsvArgs>& WireRecord<SaveCsvArgs>::layout();
}  // namespace rv::app::wire
