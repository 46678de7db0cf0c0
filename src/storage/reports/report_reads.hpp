#pragma once
// How a report store runs its statements: outside the statement cache (a report's query is
// one-off and must not push out the counter's), each row read into its record by the layout.
#include <string>
#include <utility>

#include "domain/try.hpp"
#include "storage/row_layout.hpp"
#include "storage/rows.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage::report_reads {

// The records of `sql` with `args` bound to ?1, ?2, … in order.
template <class Layout, class... A>
auto report_rows(Db& db, const std::string& sql, const Layout& layout, const A&... args)
    -> decltype(collect_rows(std::declval<Stmt&>(), row::row_reader(layout))) {
  RV_ASSIGN(auto stmt, db.prepare_uncached(sql));
  stmt.bind_all(args...);
  return collect_rows(stmt, row::row_reader(layout));
}

}  // namespace rv::storage::report_reads
