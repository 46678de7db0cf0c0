#pragma once
// Readers that turn one cell of an import file into a typed value. A reader that can fail
// answers the domain error Invalid carrying one finished sentence for the user; the caller
// shows it or attaches it to the file line. Each is a function of its arguments alone.
// Messages quote the cell trimmed of white space, not the cleaned form that is read.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/wire/wire_enums.hpp"
#include "domain/dates.hpp"
#include "domain/domain_error.hpp"
#include "domain/enums.hpp"
#include "domain/money.hpp"

namespace rv::app {

// What a pack description says about a new medicine's pack.
struct PackGuess {
  std::string pack_unit;   // "strip", "bottle", "tube", "vial" or "sachet"
  std::string loose_unit;  // "tablet", "capsule" or ""
  std::int64_t pack_size = 0;  // 1..10000
  bool operator==(const PackGuess&) const = default;
};

// "10's", "1x15", "Strip of 10", "100ml", "Inj 2ml": the first matching fragment decides the
// unit; the size is the first number, or the last when the text holds "x" or "*". Nothing
// for text it cannot read or a size outside 1..10000. Never fails.
std::optional<PackGuess> parse_pack_text(std::string_view text);

// Rupees to paise: leading spaces and "₹", a leading "Rs." or "Rs" (case-sensitive), and all
// white space and commas are ignored. "“{}” is not an amount"; "“{}” has more than 2 decimal
// places" (also above 10^12 paise).
domain::DomainResult<domain::Paise> parse_amount_text(std::string_view text);

// A number of at least 0, commas ignored, fractions allowed. "Quantity “{}” is not a
// number"; "Quantity “{}” can't be negative" (also infinity and NaN).
domain::DomainResult<double> parse_quantity_text(std::string_view text);

// multiplier × quantity as whole loose units: "{} doesn't come to whole {}" with the quantity
// and "units of the pack" (multiplier 2 or more) or "units".
domain::DomainResult<std::int64_t> whole_units(std::int64_t multiplier, double quantity);

// "2027-08-15" as it stands (four-digit year); "08/27", "Feb-2028" as the month's last day;
// three parts as the date order says, except that a middle part of letters is always the
// month ("15-Aug-2027"). Years are 2000..2099 (two digits mean 20xx).
// "Expiry “{}” is not a date".
domain::DomainResult<domain::Date> parse_expiry_text(std::string_view text, DateOrder order);

// "Schedule H1", "Sch. X", "OTC", "G", "NA"; otherwise the refusal of parse_schedule.
domain::DomainResult<domain::Schedule> parse_schedule_text(std::string_view text);

// "12%", "GST 12", "Exempt", "NIL", "-" to basis points, one of the allowed rates.
// "GST “{}” is not a rate"; "GST {}% looks like the CGST or SGST half — map the full GST
// rate" (2.5, 6, 9); "GST {}% is not a valid rate".
domain::DomainResult<domain::BasisPoints> parse_gst_rate_text(std::string_view text);

// "08/27" for 2027-08-31.
std::string format_date_mm_yy(const domain::Date& date);

// A double as a plain decimal without trailing zeros and never in exponent form: 2.5 -> "2.5",
// 3.0 -> "3", 0.25 -> "0.25".
std::string plain_decimal(double value);

// The text read as a decimal number when it is only ASCII digits with at most one point and
// at least one digit (".5" and "5." read); otherwise none.
std::optional<double> read_plain_decimal(std::string_view digits_and_point);

}  // namespace rv::app
