#pragma once
// The distinct texts a report's walk meets (medicine ids), each numbered in the order first met,
// so the walk keeps its figures in a vector by that number. The texts are found through a small
// flat table of their numbers: a year's lines look up a quarter of a million ids, and a table
// of linked nodes spent most of that walk waiting on memory.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rv::storage {

class TextKeys {
 public:
  // The text's number, and whether it was new (then it is size() - 1).
  std::pair<std::size_t, bool> insert(std::string_view text);
  std::optional<std::size_t> find(std::string_view text) const;
  bool contains(std::string_view text) const { return find(text).has_value(); }

  std::size_t size() const { return texts_.size(); }
  const std::string& text(std::size_t number) const { return texts_[number]; }

 private:
  // Where the text is, or would go: the slot holding its number, or the empty one.
  std::size_t slot_of(std::string_view text, std::uint64_t hash) const;
  void grow();

  std::vector<std::string> texts_;
  // Empty (0), or the high half of the text's hash beside its number + 1; never over half full.
  std::vector<std::uint64_t> slots_;
};

}  // namespace rv::storage
