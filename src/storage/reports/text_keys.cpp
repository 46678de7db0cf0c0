/*
 * Numbers distinct texts through an open-addressed hash table with linear probing. The texts sit
 * in a vector in the order first met, and each slot packs a text's number with half of its hash,
 * so most mismatches are settled without touching the text. Inserting and finding share one probe,
 * which relies on the table being non-empty and having a free slot.
 */
#include "storage/reports/text_keys.hpp"

#include <algorithm>
#include <functional>

namespace rv::storage {
namespace {

std::uint64_t hash_of(std::string_view text) { return std::hash<std::string_view>{}(text); }
std::uint64_t tag_of(std::uint64_t hash) { return hash >> 32; }
// The number goes in plus one, so text 0 is stored as 1 and a zero slot can only mean empty.
std::uint64_t slot_value(std::uint64_t hash, std::size_t number) { return (tag_of(hash) << 32) | (number + 1); }
std::size_t number_in(std::uint64_t slot) { return static_cast<std::size_t>(slot & 0xffff'ffffU) - 1; }

}  // namespace

std::size_t TextKeys::slot_of(std::string_view text, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint64_t slot = slots_[at];
    if (slot == 0 || ((slot >> 32) == tag_of(hash) && texts_[number_in(slot)] == text)) return at;
  }
}

std::pair<std::size_t, bool> TextKeys::insert(std::string_view text) {
  // Growing comes before probing, as it moves every slot: with 1024 slots the 513th text doubles
  // the table.
  if ((texts_.size() + 1) * 2 > slots_.size()) grow();
  const std::uint64_t hash = hash_of(text);
  const std::size_t at = slot_of(text, hash);
  if (slots_[at] != 0) return {number_in(slots_[at]), false};
  slots_[at] = slot_value(hash, texts_.size());
  texts_.emplace_back(text);
  return {texts_.size() - 1, true};
}

std::optional<std::size_t> TextKeys::find(std::string_view text) const {
  if (slots_.empty()) return std::nullopt;
  const std::size_t at = slot_of(text, hash_of(text));
  if (slots_[at] == 0) return std::nullopt;
  return number_in(slots_[at]);
}

void TextKeys::grow() {
  slots_.assign(std::max<std::size_t>(slots_.size() * 2, 1024), 0);
  const std::size_t mask = slots_.size() - 1;
  // Slots keep only the high hash bits while places come from the low ones, so each text is hashed
  // again.
  for (std::size_t number = 0; number < texts_.size(); ++number) {
    const std::uint64_t hash = hash_of(texts_[number]);
    std::size_t at = hash & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = slot_value(hash, number);
  }
}

}  // namespace rv::storage
