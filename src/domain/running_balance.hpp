#pragma once
// The walk of a statement: from the balance brought forward, each row's signed amount moves
// the balance and counts as a debit (above 0) or a credit (below 0, kept positive), so that
// closing = opening + debits − credits. Every sum is checked.
#include "domain/domain_error.hpp"
#include "domain/money.hpp"

namespace rv::domain {

struct RunningBalance {
  Paise balance = 0;  // the opening, then the balance after the last row added
  Paise debits = 0;
  Paise credits = 0;

  // The balance after the row; "Amount is too large" when a sum leaves 64 bits.
  DomainResult<Paise> add(Paise amount);
};

}  // namespace rv::domain
