#pragma once
// How tests print a DomainError in a failed expectation. Test code only.
#include <ostream>

#include "domain/domain_error.hpp"

namespace rv::domain {

inline void PrintTo(const DomainError& error, std::ostream* os) { *os << debug_domain_error(error); }

}  // namespace rv::domain
