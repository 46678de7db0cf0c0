/*
 * Applies one statement row: the balance first, then its debit or credit sum, each through a
 * checked operation.
 */
#include "domain/running_balance.hpp"

#include "domain/try.hpp"

namespace rv::domain {

DomainResult<Paise> RunningBalance::add(Paise amount) {
  RV_ASSIGN(balance, add_paise(balance, amount));
  if (amount > 0) {
    RV_ASSIGN(debits, add_paise(debits, amount));
  } else {
    RV_ASSIGN(credits, subtract_paise(credits, amount));
  }
  return balance;
}

}  // namespace rv::domain
