#pragma once
// The error object as a record, {code, message}: the layout every error answer is written by
// (serialize_app_error), and of an answer that holds one as a value (the boot error after a
// failed start).

#include "app/base/app_error.hpp"
#include "app/wire/reader.hpp"

namespace rv::app::wire {

template <>
struct WireEnum<ErrorKind> {
  static constexpr auto names = kErrorKindCodes;
};

template <>
const RecordSpec<AppError>& WireRecord<AppError>::layout();

}  // namespace rv::app::wire
