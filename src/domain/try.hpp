#pragma once
// Propagation of std::expected errors. The error converts to the caller's error type
// through that type's converting constructor, so a StorageError can carry a DomainError
// up unchanged; conversions that are not implicit (DomainError -> AppError) are written out.
#include <expected>
#include <utility>

#define RV_CONCAT_INNER(a, b) a##b
#define RV_CONCAT(a, b) RV_CONCAT_INNER(a, b)

// RV_TRY(expr): returns the error of expr, if any; the value is dropped.
#define RV_TRY(expr)                                          \
  do {                                                        \
    auto&& rv_try_result = (expr);                            \
    if (!rv_try_result)                                       \
      return std::unexpected(std::move(rv_try_result).error()); \
  } while (0)

// RV_ASSIGN(lhs, expr): `lhs = *expr` or returns its error. lhs may declare: RV_ASSIGN(auto x, f());
#define RV_ASSIGN(lhs, expr) RV_ASSIGN_INNER(RV_CONCAT(rv_assign_, __LINE__), lhs, expr)
#define RV_ASSIGN_INNER(tmp, lhs, expr)                  \
  auto tmp = (expr);                                     \
  if (!tmp) return std::unexpected(std::move(tmp).error()); \
  lhs = std::move(*tmp)
