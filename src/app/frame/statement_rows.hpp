#pragma once
// The rows of an account statement (the khata, the supplier ledger): each row read by its
// mapper, its running balance filled in by the walk that started from the balance brought
// forward. The first row that does not read, or a sum that leaves 64 bits, ends the read.
#include <type_traits>
#include <utility>
#include <vector>

#include "domain/running_balance.hpp"
#include "domain/try.hpp"
#include "storage/rows.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// `map(const Stmt&) -> StorageResult<Row>`, Row with an `amount` and a `balance`.
template <class Map>
auto collect_statement_rows(storage::Stmt& stmt, Map&& map, domain::RunningBalance& walk) {
  using Row = typename std::invoke_result_t<Map&, const storage::Stmt&>::value_type;
  return storage::collect_rows(stmt, [&](const storage::Stmt& s) -> storage::StorageResult<Row> {
    RV_ASSIGN(Row row, map(s));
    RV_ASSIGN(row.balance, walk.add(row.amount));
    return row;
  });
}

}  // namespace rv::app
