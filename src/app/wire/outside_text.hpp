#pragma once
// Text that came from outside the program (an engine's or the print system's message, a
// printer's name): read as any text, written with every byte that is not UTF-8 replaced by
// U+FFFD, as the error answers are, so a stray byte can neither stop the answer nor change it.
#include <string>

#include "app/wire/reader.hpp"

namespace rv::app::wire {

struct OutsideText {
  using value_type = std::string;
  static ReadResult<value_type> read(const Json& value) { return Text::read(value); }
  static void write(std::string& out, const value_type& value);
};

namespace detail {
template <>
struct KindShape<OutsideText> {
  static Shape make() { return {.kind = Shape::Kind::Text}; }
};
}  // namespace detail

}  // namespace rv::app::wire
