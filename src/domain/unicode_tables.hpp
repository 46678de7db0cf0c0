#pragma once
// Unicode data that the text rules need and the C++ library lacks, generated once from the
// Unicode character database (scripts/unicode_tables.pl). Use the functions of unicode.hpp.
#include <array>
#include <cstdint>

namespace rv::domain::unicode_tables {

struct CodeRange {
  char32_t first;
  char32_t last;
};

// first, first + stride, ... up to last each lower-case to themselves plus delta.
struct LowerRun {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  std::int32_t stride;
};

// Sorted, disjoint ranges of the Alphabetic property and the Numeric categories.
extern const std::array<CodeRange, 796> kLettersAndDigits;
// Sorted, disjoint runs of the single-code-point lower-case mappings.
extern const std::array<LowerRun, 181> kLowerRuns;

}  // namespace rv::domain::unicode_tables
