#pragma once
// Unicode data that the text rules need and the C++ library lacks, generated once from ICU's
// Unicode character database (scripts/unicode_tables.cpp), so folding stays the same on every
// machine and through every system upgrade. Use the functions of unicode.hpp.
#include <array>
#include <cstdint>

namespace rv::domain::unicode_tables {

struct CodeRange {
  char32_t first;
  char32_t last;
};

// first, first + stride, ... up to last each map to themselves plus delta.
struct CaseRun {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  std::int32_t stride;
};

// A code point whose full case mapping is several code points (three at most; unused ones 0).
struct CaseSpecial {
  char32_t from;
  char32_t to[3];
};

// Sorted, disjoint ranges of the Alphabetic property and the Numeric categories.
extern const std::array<CodeRange, 809> kLettersAndDigits;
// Sorted, disjoint runs of the lower-case mappings to one code point, and the mappings to
// several, sorted; likewise for upper case.
extern const std::array<CaseRun, 181> kLowerRuns;
extern const std::array<CaseSpecial, 1> kLowerSpecials;
extern const std::array<CaseRun, 194> kUpperRuns;
extern const std::array<CaseSpecial, 102> kUpperSpecials;

}  // namespace rv::domain::unicode_tables
