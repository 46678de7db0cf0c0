/*
 * Appends text as a JSON string through dump, whose default error handler would throw on invalid
 * UTF-8.
 */
#include "app/wire/outside_text.hpp"

namespace rv::app::wire {

void OutsideText::write(std::string& out, const value_type& value) {
  out += Json(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace rv::app::wire
