#pragma once
// A lower layer's result as an operation's: a storage error through map_storage_error, a
// domain refusal (an amount leaving the 64-bit range) as its bare sentence. The result is taken
// by reference and its value moved out once (a copy of a whole result trips GCC's
// maybe-uninitialized on the vectors inside).
#include <utility>

#include "app/base/app_error.hpp"
#include "storage/storage_error.hpp"

namespace rv::app {

template <class T>
AppResult<T> read_or_map(storage::StorageResult<T>&& result) {
  if (!result) return std::unexpected(map_storage_error(result.error()));
  return std::move(*result);
}

inline AppResult<void> read_or_map(storage::StorageResult<void>&& result) {
  if (!result) return std::unexpected(map_storage_error(result.error()));
  return {};
}

template <class T>
AppResult<T> checked(domain::DomainResult<T> result) {
  if (!result) return std::unexpected(domain_error_bare(result.error()));
  return std::move(*result);
}

}  // namespace rv::app
