/*
 * Builds the reason texts for values the readers refuse. describe_found words the offending value,
 * and its result is passed to invalid_type or invalid_value beside an expectation; the other
 * functions format a complete reason or an expectation phrase. The functions share no state and
 * return new strings.
 */
#include "app/wire/reasons.hpp"

#include <cstdlib>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

namespace rv::app::wire {

// Writes a double with its shortest round-trip digits, without an exponent and with a decimal
// point, so a float never reads like an integer in a message.
std::string quote_float(double value) {
  std::string text = fmt::format("{}", value);
  // A finite number prints without the letters n or i, so this finds just inf and nan, which have
  // no digits to rewrite.
  if (text.find_first_of("ni") != std::string::npos) return text;  // inf, nan: no JSON source
  auto e = text.find('e');
  if (e != std::string::npos) {
    // Shortest digits, rewritten without the exponent.
    int exponent = std::atoi(text.c_str() + e + 1);
    std::string mantissa = text.substr(0, e);
    bool negative = !mantissa.empty() && mantissa[0] == '-';
    if (negative) mantissa.erase(0, 1);
    std::string digits;
    int int_digits = 0;
    bool seen_point = false;
    for (char c : mantissa) {
      if (c == '.') {
        seen_point = true;
        continue;
      }
      digits.push_back(c);
      if (!seen_point) ++int_digits;
    }
    // For 1.5e-07 the digits are "15" with one before the point, so point is 1 - 7 = -6 and the
    // result is "0." plus six zeros plus "15", or 0.00000015. For 1e+20 point is 21, so twenty
    // zeros follow the "1".
    int point = int_digits + exponent;  // digits before the decimal point
    std::string out = negative ? "-" : "";
    if (point <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-point), '0');
      out += digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
      out += digits;
      out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
      out += digits.substr(0, static_cast<std::size_t>(point));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(point));
    }
    text = std::move(out);
  }
  // The 1e+20 case leaves the branch above without a point and ends here as
  // 100000000000000000000.0.
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string describe_found(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null: return "unit value";
    case Type::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case Type::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
    // Kept apart from the signed case because a value above the signed 64-bit maximum would print
    // as negative if read as int64.
    case Type::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Type::number_float: return fmt::format("floating point `{}`", quote_float(value.get<double>()));
    case Type::string:
      // dump adds the quotes and escapes, and the replace handler keeps invalid UTF-8 from
      // throwing while a refusal is being worded.
      return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case Type::array: return "sequence";
    case Type::object: return "map";
    case Type::binary: return "byte array";
    case Type::discarded: break;
  }
  return "unit value";
}

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }

std::string duplicate_field(std::string_view key) {
  return fmt::format("duplicate field `{}`", key);
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

// read_record passes the number of elements it found, or the full field count when the array is
// too long by the other expectation; [null, null] for a PReturnLineInput gives "invalid length 2,
// expected struct PReturnLineInput with 5 elements".
std::string invalid_length(std::size_t count, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", count, expected);
}

// The wording depends on how many names there are: two give "`a` or `b`", three give "one of `a`,
// `b`, `c`". Names appear in the order of the span.
std::string unknown_variant(std::string_view text, std::span<const std::string_view> names) {
  std::string expected;
  if (names.empty()) {
    expected = "there are no variants";
  } else if (names.size() == 1) {
    expected = fmt::format("`{}`", names[0]);
  } else if (names.size() == 2) {
    expected = fmt::format("`{}` or `{}`", names[0], names[1]);
  } else {
    expected = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) expected += ", ";
      expected += fmt::format("`{}`", names[i]);
    }
  }
  return fmt::format("unknown variant `{}`, expected {}", text, expected);
}

std::string uuid_parsing_failed(std::string_view why) {
  return fmt::format("UUID parsing failed: {}", why);
}

std::string expect_struct(std::string_view type_name) { return fmt::format("struct {}", type_name); }

std::string expect_struct_elements(std::string_view type_name, std::size_t n) {
  return fmt::format("struct {} with {} elements", type_name, n);
}

}  // namespace rv::app::wire
