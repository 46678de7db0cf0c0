/*
 * Reads the scalar kinds out of parsed JSON, each testing the stored type before it extracts a
 * value. A wrong JSON type gives an invalid type reason, while a whole number outside the target's
 * range gives an invalid value reason. Nothing is coerced from strings or booleans, and the record
 * reader passes the reason up unchanged.
 */
#include "app/wire/reader.hpp"

#include <limits>

#include "app/wire/uuid_text.hpp"

namespace rv::app::wire {

// nlohmann keeps a whole number as number_integer when it fits i64, as number_unsigned when
// it fits u64 only, and as number_float when it has a fraction or exponent or fits neither;
// so a float is always refused as a type, even when its value is whole.

ReadResult<std::int64_t> I64::read(const Json& value) {
  // is_number_integer is also true for the unsigned type, so the second test keeps unsigned values
  // for the range check below.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return static_cast<std::int64_t>(n);
    return std::unexpected(invalid_value(describe_found(value), kExpectI64));
  }
  return std::unexpected(invalid_type(describe_found(value), kExpectI64));
}

ReadResult<std::uint32_t> U32::read(const Json& value) {
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    if (n <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(n);
    return std::unexpected(invalid_value(describe_found(value), kExpectU32));
  }
  // Only signed values get here, as the branch above took the unsigned ones; -1 is an invalid
  // value, whereas 1.5 falls through to invalid type.
  if (value.is_number_integer()) {
    auto n = value.get<std::int64_t>();
    if (n >= 0 && n <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(n);
    return std::unexpected(invalid_value(describe_found(value), kExpectU32));
  }
  return std::unexpected(invalid_type(describe_found(value), kExpectU32));
}

ReadResult<std::uint64_t> U64::read(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    auto n = value.get<std::int64_t>();
    if (n >= 0) return static_cast<std::uint64_t>(n);
    return std::unexpected(invalid_value(describe_found(value), kExpectU64));
  }
  return std::unexpected(invalid_type(describe_found(value), kExpectU64));
}

ReadResult<double> F64::read(const Json& value) {
  if (value.is_number_float()) return value.get<double>();
  // Whole numbers are accepted too; beyond 2^53 the conversion may round to a neighbouring double.
  if (value.is_number_unsigned()) return static_cast<double>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return static_cast<double>(value.get<std::int64_t>());
  return std::unexpected(invalid_type(describe_found(value), kExpectF64));
}

ReadResult<std::string> Text::read(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return std::unexpected(invalid_type(describe_found(value), kExpectString));
}

ReadResult<bool> Flag::read(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  return std::unexpected(invalid_type(describe_found(value), kExpectBool));
}

ReadResult<storage::RowId> Id::read(const Json& value) {
  // This check also guards get_ref below, which throws if the value is not a string. A string that
  // fails to parse gets the UUID reason instead.
  if (!value.is_string()) return std::unexpected(invalid_type(describe_found(value), kExpectUuid));
  auto id = parse_uuid(value.get_ref<const std::string&>());
  if (!id) return std::unexpected(uuid_parsing_failed(id.error()));
  return *id;
}

}  // namespace rv::app::wire
