#pragma once
// How a report store runs its statements: outside the statement cache (a report's query is
// one-off and must not push out the counter's), each row read into its record by the layout;
// and the sums of a report made in code over rows walked once, which fail past 64 bits as
// SQL's sum() does.
#include <cstdint>
#include <string>
#include <utility>

#include "domain/try.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"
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

// Calls `take(record)` for each row of `sql` with `args` bound to ?1, ?2, … in order.
template <class Layout, class Take, class... A>
StorageResult<void> for_each_report_row(Db& db, const std::string& sql, const Layout& layout, Take&& take,
                                        const A&... args) {
  RV_ASSIGN(auto stmt, db.prepare_uncached(sql));
  stmt.bind_all(args...);
  for (;;) {
    RV_ASSIGN(auto record, next_row(stmt, row::row_reader(layout)));
    if (!record) return {};
    take(std::move(*record));
  }
}

// A sum that remembers going past 64 bits.
class Sum {
 public:
  void add(std::int64_t value) { overflowed_ |= __builtin_add_overflow(value_, value, &value_); }
  std::int64_t value() const { return value_; }
  bool overflowed() const { return overflowed_; }

 private:
  std::int64_t value_ = 0;
  bool overflowed_ = false;
};

// SQL's own error for a sum past 64 bits.
inline StorageError sum_overflow_error() { return SqliteError{SQLITE_ERROR, "integer overflow", std::nullopt}; }

}  // namespace rv::storage::report_reads
