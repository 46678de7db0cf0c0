/*
 * Builds the wording of a bill: counted quantities, expiry, title and the message for missing
 * schedule details. Each function works from its arguments alone and keeps no state; quantities go
 * through counted_word, so singular and plural follow one rule.
 */
#include "domain/bill_rules.hpp"

#include <fmt/format.h>

#include "domain/unicode.hpp"

namespace rv::domain {

std::string counted_word(std::int64_t n, std::string_view word) {
  // A word already ending in "s" stays as it is; an empty word leaves a trailing space, which the
  // trim removes.
  const bool plain = n == 1 || word.empty() || word.back() == 's';
  std::string text = plain ? fmt::format("{} {}", n, word) : fmt::format("{} {}s", n, word);
  return std::string(trim_unicode(text));
}

std::string quantity_text(std::int64_t units, std::int64_t pack_size, std::string_view pack_unit,
                          std::string_view loose_unit) {
  // Also keeps a zero pack size away from the division below.
  if (pack_size <= 1) return counted_word(units, pack_unit);
  const std::string_view loose_word = trim_unicode(loose_unit).empty() ? "unit" : loose_unit;
  // 25 units in packs of 10 with "strip" and "tablet" give "2 strips + 5 tablets"; a zero part is
  // dropped.
  const std::int64_t packs = units / pack_size;
  const std::int64_t loose = units % pack_size;
  if (loose == 0) return counted_word(packs, pack_unit);
  if (packs == 0) return counted_word(loose, loose_word);
  return fmt::format("{} + {}", counted_word(packs, pack_unit), counted_word(loose, loose_word));
}

std::string format_expiry_mm_yy(std::string_view expiry) {
  // Positions are fixed, year first: "2027-03-31" becomes "03/27", and shorter text passes through
  // unchanged.
  if (expiry.size() < 7) return std::string(expiry);
  return fmt::format("{}/{}", expiry.substr(5, 2), expiry.substr(2, 2));
}

std::string_view bill_title(Supply supply) {
  return supply == Supply::NoTax ? "Bill of supply" : "Tax invoice";
}

std::optional<ScheduleProblem> schedule_problem(const ScheduleCheck& check, bool block_policy,
                                                bool may_override) {
  if (check.highest == Schedule::None) return std::nullopt;
  std::string missing;
  auto add = [&](std::string_view what) {
    if (!missing.empty()) missing += ", ";
    missing += what;
  };
  if (!check.prescriber_name) add("doctor's name");
  if (!check.patient_name) add("patient's name");
  // Schedule H alone does without the address.
  if (check.highest != Schedule::H && !check.patient_address) add("patient's address");
  if (missing.empty()) return std::nullopt;
  std::string base = fmt::format("Schedule {} medicine on this bill — fill in the {}",
                                 schedule_text(check.highest), missing);
  // Schedule X ignores may_override, whatever the policy; for the others block_policy decides
  // first.
  if (check.highest == Schedule::X || block_policy) return ScheduleProblem{std::move(base)};
  if (may_override) {
    return ScheduleProblem{fmt::format("{}, or give a reason to go ahead without", base),
                           ScheduleVerdict::Warn};
  }
  return ScheduleProblem{fmt::format("{} (only a pharmacist can go ahead without)", base)};
}

}  // namespace rv::domain
