/*
 * Makes, prints and reads UUID row ids, and gives an installation its three ids. parse_row_id
 * strips the outer form, and the helpers reduce what is left to 32 hex digits. ensure_install_ids
 * stores the text of a new_row_id for each key that has no value yet.
 */
#include "storage/identity.hpp"

#include <algorithm>

#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/encoding.hpp"
#include "storage/meta.hpp"
#include "storage/random_bytes.hpp"

namespace rv::storage {
namespace {

std::optional<RowId> parse_plain_hex(std::string_view hex) {
  if (hex.size() != 32) return std::nullopt;
  auto bytes = hex_decode(hex);
  if (!bytes) return std::nullopt;
  RowId id;
  // 32 digits decode to exactly 16 bytes, so the copy fills the array and cannot run past it.
  std::copy(bytes->begin(), bytes->end(), id.bytes.begin());
  return id;
}

std::optional<RowId> parse_hyphenated(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::string hex;
  hex.reserve(32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    // One comparison refuses both a missing hyphen and one in the wrong place.
    if (hyphen_place != (text[i] == '-')) return std::nullopt;
    if (!hyphen_place) hex.push_back(text[i]);
  }
  return parse_plain_hex(hex);
}

}  // namespace

std::string RowId::text() const {
  std::string out = hex_encode(bytes);
  // 8-4-4-4-12: hyphens go in from the back so the earlier positions stay put.
  for (std::size_t at : {20u, 16u, 12u, 8u}) out.insert(at, 1, '-');
  return out;
}

RowId new_row_id() {
  RowId id;
  // Fills all 16 bytes first; the clock, version and variant then overwrite their parts. The other
  // order would destroy the time.
  fill_random_or_abort(id.bytes);
  auto ms = static_cast<std::uint64_t>(domain::now_ms());
  // The highest byte goes first, so comparing bytes, or the text, follows the clock. Ids of the
  // same millisecond have no set order among themselves.
  for (int i = 0; i < 6; ++i) id.bytes[static_cast<std::size_t>(i)] =
      static_cast<std::uint8_t>(ms >> (8 * (5 - i)));
  // Keeps the low four random bits: 0xab becomes 0x7b.
  id.bytes[6] = static_cast<std::uint8_t>(0x70 | (id.bytes[6] & 0x0f));  // version 7
  id.bytes[8] = static_cast<std::uint8_t>(0x80 | (id.bytes[8] & 0x3f));  // RFC 4122 variant
  return id;
}

std::optional<RowId> parse_row_id(std::string_view text) {
  constexpr std::string_view kUrn = "urn:uuid:";
  // The length picks the form, so no two forms compete: 32, 36, 38 with braces, or 45 with the
  // prefix, which must be in lower case.
  if (text.size() == 32) return parse_plain_hex(text);
  if (text.size() == 36) return parse_hyphenated(text);
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
    return parse_hyphenated(text.substr(1, 36));
  }
  if (text.size() == kUrn.size() + 36 && text.starts_with(kUrn)) {
    return parse_hyphenated(text.substr(kUrn.size()));
  }
  return std::nullopt;
}

StorageResult<InstallIds> ensure_install_ids(Db& db) {
  auto ensure = [&db](std::string_view key) -> StorageResult<std::string> {
    RV_ASSIGN(auto stored, meta_get(db, key));
    // Presence decides, not content: a stored empty string is returned and not replaced.
    if (stored) return std::move(*stored);
    std::string made = new_row_id().text();
    RV_TRY(meta_set(db, key, made));
    return made;
  };
  InstallIds ids;
  RV_ASSIGN(ids.org_id, ensure("org_id"));
  RV_ASSIGN(ids.branch_id, ensure("branch_id"));
  RV_ASSIGN(ids.device_id, ensure("device_id"));
  return ids;
}

InstallIdentity new_install_identity(std::string org_id, std::string branch_id,
                                     std::string device_id) {
  return InstallIdentity{std::move(org_id), std::move(branch_id), std::move(device_id),
                         std::nullopt};
}

}  // namespace rv::storage
