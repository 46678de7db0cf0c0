#pragma once
// The error object as a record, {code, message}: the layout of an answer that holds one as a
// value (the boot error after a failed start), written byte for byte as serialize_app_error
// writes every error answer.
#include <array>
#include <string_view>

#include "app/frame/app_error.hpp"
#include "app/wire/reader.hpp"

namespace rv::app::wire {

template <>
struct WireEnum<ErrorKind> {
  static constexpr std::array<std::string_view, 7> names{"unauthenticated", "locked",     "forbidden", "not_found",
                                                         "conflict",        "validation", "internal"};
};

template <>
const RecordSpec<AppError>& WireRecord<AppError>::layout();

}  // namespace rv::app::wire
