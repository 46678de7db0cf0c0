#pragma once
// Searches that match typed text anywhere inside a column use LIKE; what the user typed must
// match literally, so its wildcards are escaped first.
#include <string>
#include <string_view>

namespace rv::storage {

// Backslashes doubled, then "%" and "_" escaped with a backslash, for LIKE … ESCAPE '\'.
std::string escape_like(std::string_view text);

}  // namespace rv::storage
