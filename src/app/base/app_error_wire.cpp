/*
 * Lays out AppError as a record, code before message; the message is OutsideText because it may
 * hold bytes that are not UTF-8.
 */
#include "app/base/app_error_wire.hpp"

#include "app/wire/outside_text.hpp"

namespace rv::app::wire {

template <>
const RecordSpec<AppError>& WireRecord<AppError>::layout() {
  static const RecordSpec<AppError> fields{"AppError",
                                           {field<Enum<ErrorKind>>("code", kRequired, &AppError::kind),
                                            field<OutsideText>("message", kRequired, &AppError::message)}};
  return fields;
}

}  // namespace rv::app::wire
