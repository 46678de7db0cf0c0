#pragma once
// The running numbers behind document numbers: one counter per scope ("sale:2526",
// "barcode", ...). The increment belongs to the caller's transaction, so a document that
// fails to post gives its number back and committed numbers run without gaps.
#include <cstdint>
#include <string_view>

#include "storage/sqlite.hpp"

namespace rv::storage {

// The next number of the scope: 1 for a new scope. A stored value past the u32 range is
// Integrity "counter {} overflow" (the caller's rollback undoes the increment).
StorageResult<std::uint32_t> next_counter(Db& db, std::string_view scope);

}  // namespace rv::storage
