#pragma once
// The counter's small texts and rules: quantities in packs and loose units, expiry as MM/YY,
// the bill's title and the scheduled-drug check. All pure.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/enums.hpp"

namespace rv::domain {

// "{n} {word}s", or "{n} {word}" when n is 1, the word is blank or already ends in s; trimmed,
// so a blank word leaves the number alone: (3, "ml") -> "3 mls", (1, "strip") -> "1 strip".
std::string counted_word(std::int64_t n, std::string_view word);

// Loose units as the shop counts them. Pack size above 1: whole packs, the loose remainder,
// or both as "{packs} + {loose}" (25 of 10 -> "2 strips + 5 tablets"); a blank loose unit
// counts as "unit". Pack size 1 (or less): the units with the pack unit.
std::string quantity_text(std::int64_t units, std::int64_t pack_size, std::string_view pack_unit,
                          std::string_view loose_unit);

// "2026-03-31" -> "03/26"; a text shorter than 7 characters as it is.
std::string format_expiry_mm_yy(std::string_view expiry);

// "Bill of supply" without tax, "Tax invoice" otherwise.
std::string_view bill_title(Supply supply);

// What a bill with scheduled drugs still lacks.
struct ScheduleCheck {
  Schedule highest = Schedule::None;
  bool prescriber_name = false;   // the party's doctor's name is filled
  bool patient_name = false;      // a patient or customer name is filled
  bool patient_address = false;   // a patient or customer address is filled
};

enum class ScheduleVerdict : std::uint8_t { Block, Warn };
struct ScheduleProblem {
  std::string message;
  ScheduleVerdict verdict = ScheduleVerdict::Block;
};

// None when nothing is missing (or no scheduled drug is on the bill). The address is asked
// for above schedule H. Schedule X and the block policy always block; otherwise a user who
// may override gets a warning asking for a reason, anyone else a block.
std::optional<ScheduleProblem> schedule_problem(const ScheduleCheck& check, bool block_policy,
                                                bool may_override);

}  // namespace rv::domain
