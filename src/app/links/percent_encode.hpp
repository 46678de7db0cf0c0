#pragma once
// The one percent-encoder of the links the program makes. Each kind of link keeps ASCII
// letters and digits and its own few marks; every other byte of the UTF-8 text becomes "%"
// and two upper-case hex digits.
#include <string>
#include <string_view>

namespace rv::app {

// RFC 3986's unreserved marks: messaging links.
inline constexpr std::string_view kUnreservedMarks = "-._~";
// What UPI payment apps read unencoded: the at sign of a UPI id stays, the tilde does not.
inline constexpr std::string_view kUpiMarks = "-.@_";
// A URI component's marks: the at sign of a UPI id is encoded, as %40.
inline constexpr std::string_view kUriComponentMarks = "-_.!~*'()";

// Whether the byte stays as it is under these marks.
bool is_percent_kept(char c, std::string_view marks);

// A space is %20, ₹ is %E2%82%B9.
std::string percent_encode(std::string_view text, std::string_view marks = kUnreservedMarks);

}  // namespace rv::app
