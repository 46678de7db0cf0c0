/*
 * Splits the build setting at its commas and decodes each entry. An entry that does not decode to
 * exactly 32 bytes is skipped, and with no keys left, read_signed_line accepts no line.
 */
#include "app/update/update_keys.hpp"

#include <algorithm>
#include <string_view>

#include "storage/encoding.hpp"

namespace rv::app {

std::vector<storage::Key32> built_in_update_keys() {
  std::vector<storage::Key32> keys;
  std::string_view list = RV_UPDATE_PUBLIC_KEYS;
  while (!list.empty()) {
    const auto end = list.find(',');
    const auto bytes = storage::hex_decode(list.substr(0, end));
    if (bytes && bytes->size() == 32) {
      storage::Key32 key{};
      std::ranges::copy(*bytes, key.begin());
      keys.push_back(key);
    }
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
  }
  return keys;
}

}  // namespace rv::app
