#pragma once
// The reason texts a wire reader fails with. The front end shows them inside the shell's
// invalid-arguments text, so their words are fixed: what was found, then what was expected.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace rv::app::wire {

// What a refused value was: "unit value", "boolean `true`", "integer `5`",
// "floating point `12.0`" (a whole number keeps ".0"), "string \"x\"", "sequence", "map".
std::string describe_found(const nlohmann::json& value);

// A double as the reasons quote it: positional digits, never an exponent, ".0" on whole values.
std::string quote_float(double value);

std::string missing_field(std::string_view key);                              // missing field `{}`
std::string duplicate_field(std::string_view key);                            // duplicate field `{}`

// The member under which the command bridge's parser notes, in an object, the keys that the
// object repeats (an array of them in text order): the parsed value keeps only the last of a
// repeated key, and only the record that reads the object can tell whether the repeat
// matters. Starts with a NUL character, so it is never one of a record's keys.
inline constexpr std::string_view kRepeatedKeysMember{"\0repeated", 9};
std::string invalid_type(std::string_view found, std::string_view expected);  // invalid type: {}, expected {}
std::string invalid_value(std::string_view found, std::string_view expected); // invalid value: {}, expected {}
std::string invalid_length(std::size_t count, std::string_view expected);     // invalid length {}, expected {}
// unknown variant `{}`, expected `a` or `b` / one of `a`, `b`, `c`
std::string unknown_variant(std::string_view text, std::span<const std::string_view> names);
std::string uuid_parsing_failed(std::string_view why);                        // UUID parsing failed: {}

// Expectation words.
inline constexpr std::string_view kExpectI64 = "i64";
inline constexpr std::string_view kExpectU32 = "u32";
inline constexpr std::string_view kExpectU64 = "u64";
inline constexpr std::string_view kExpectF64 = "f64";
inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectBool = "a boolean";
inline constexpr std::string_view kExpectUuid = "a formatted UUID string";
inline constexpr std::string_view kExpectSequence = "a sequence";
inline constexpr std::string_view kExpectFewer = "fewer elements in array";
inline constexpr std::string_view kExpectStringOrMap = "string or map";
inline constexpr std::string_view kExpectSingleKey = "map with a single key";
inline constexpr std::string_view kExpectUnit = "unit";

std::string expect_struct(std::string_view type_name);                          // struct {}
std::string expect_struct_elements(std::string_view type_name, std::size_t n);  // struct {} with {} elements

}  // namespace rv::app::wire
