#pragma once
// Whole tables by name, for the data export and the support facts: how many rows a table
// holds, and a walk over every row of chosen columns. Table and column names are the
// program's own constants, never typed text.
#include <cstdint>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

namespace rv::storage {

// Every row of the table, soft-deleted ones included.
StorageResult<std::int64_t> count_table_rows(Db& db, std::string_view table);

// "SELECT <the columns, quoted> FROM <table> ORDER BY rowid", uncached (a walk runs once).
StorageResult<Stmt> prepare_table_walk(Db& db, std::string_view table, const std::vector<std::string_view>& columns);

}  // namespace rv::storage
