#pragma once
// Unicode foldings that import files need beyond ASCII: header words may come in any script,
// and batch numbers are stored upper-cased. Both read domain/unicode.hpp's tables, as the
// counter's search does, so a header and a search fold alike. Malformed UTF-8 bytes count as
// U+FFFD.
#include <string>
#include <string_view>

namespace rv::app {

// Keeps the characters that are alphabetic (the Unicode Alphabetic property) or numeric
// (Nd, Nl, No), each replaced by its full lower-case mapping, which may be several
// characters ("Exp. Date" -> "expdate", "MRP (₹)" -> "mrp", "İ" -> "i̇").
std::string normalize_header_text(std::string_view text);

// The full Unicode upper case of the whole text ("ß" -> "SS").
std::string upper_case_full(std::string_view text);

}  // namespace rv::app
