#pragma once
// Re-adds the ledgers and documents and reports the ones whose parts disagree: a health
// check for the support screen. Reads only.
#include <cstdint>
#include <string>
#include <vector>

#include "storage/sqlite.hpp"

namespace rv::storage {

struct ConsistencyProblem {
  std::string label;        // shown as it stands, e.g. "bill without lines"
  std::int64_t count = 0;   // rows failing the check, above 0
  bool operator==(const ConsistencyProblem&) const = default;
};

// The failing checks in their fixed order; empty for a sound database. The first failing
// query ends the run with its error (no partial list).
StorageResult<std::vector<ConsistencyProblem>> check_consistency(Db& db);

}  // namespace rv::storage
