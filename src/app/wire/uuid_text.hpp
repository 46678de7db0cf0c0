#pragma once
// Identifiers on the wire. Read in the four usual UUID text forms (32 hex digits; 8-4-4-4-12
// with hyphens; the hyphenated form in braces; behind "urn:uuid:" in any case; hex digits in
// either case) and always held and written as 36 lower-case characters with hyphens.
#include <expected>
#include <string>
#include <string_view>

#include "storage/identity.hpp"

namespace rv::app::wire {

// The row id, or the parser's description of the fault (for example "invalid length: expected
// length 32 for simple format, found 0"); the reader puts that behind "UUID parsing failed: ".
std::expected<storage::RowId, std::string> parse_uuid(std::string_view text);

}  // namespace rv::app::wire
