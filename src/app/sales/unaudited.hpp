#pragma once
// The counter's work in progress (held bills, the photos of a bill not yet saved, their
// clean-up) is no business record: it is written in a transaction that ends without an audit
// entry. Everything else goes through in_transaction (app/base/transaction.hpp).
#include <utility>

#include "domain/try.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// "BEGIN DEFERRED", the body, "COMMIT"; the body's failure (a StorageResult) rolls it back.
// The caller holds the database lock.
template <class Body>
auto unaudited_transaction(storage::Db& db, Body&& body) -> decltype(body(db)) {
  RV_ASSIGN(auto transaction, storage::Transaction::begin(db));
  auto result = body(db);
  if (!result) return result;
  RV_TRY(transaction.commit());
  return result;
}

}  // namespace rv::app
