#pragma once
// How tests print a SheetError in a failed expectation. Test code only.
#include <ostream>

#include "sheets/sheet_error.hpp"

namespace rv::sheets {

inline void PrintTo(const SheetError& error, std::ostream* os) {
  static constexpr const char* kNames[] = {
      "CantOpen",           "Empty",       "TooLarge", "CantRead",        "WrongKind",  "BadRecord",
      "UnreadableWorkbook", "NoSuchSheet", "NoSheets", "SheetUnreadable", "TooManyRows"};
  *os << kNames[static_cast<int>(error.kind)] << '(' << error.number << ", \"" << error.text
      << "\")";
}

}  // namespace rv::sheets
