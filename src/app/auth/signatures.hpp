#pragma once
// One signature image (a PNG) per account: set or cleared by the account itself, or by an
// admin for any account.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "storage/identity.hpp"

namespace rv::app {

// 300 × 1024 bytes; the message calls it 300 KB.
inline constexpr std::size_t kMaxSignatureBytes = 307'200;

// 4 to kMaxSignatureBytes bytes starting 0x89 "PNG"; nothing else is examined.
bool is_signature_image(std::span<const std::uint8_t> bytes);

// A settled session (require_settled_session) on the own account, or an actor whose role or
// an extra role is admin; else Forbidden "You don't have permission to do this".
AppResult<Actor> require_signature_access(AppState& app, std::string_view token,
                                          const storage::RowId& user_id);

// Absent bytes clear the signature. Validation "Signature must be a PNG under 300 KB"; one
// transaction: the row update (no version check; a removed account is "users not found")
// and "users.signature".
AppResult<void> set_user_signature(AppState& app, std::string_view token,
                                   const storage::RowId& user_id,
                                   std::optional<std::vector<std::uint8_t>> bytes);

// Every leading "data:image/png;base64," removed, the rest padded standard base64 (no white
// space); text that does not decode: Validation "Signature image is damaged", checked before
// the session. Absent text clears the signature.
AppResult<void> set_signature_from_base64(AppState& app, std::string_view token,
                                          const storage::RowId& user_id,
                                          const std::optional<std::string>& png_b64);

// The file picked in the open dialog. The guard runs before the file is touched; only a
// regular file is read, and at most kMaxSignatureBytes + 1 bytes of it, so a huge file, a
// FIFO or a device can neither stall nor exhaust the program. Validation "Could not read
// file: {}" for a missing or unreadable path; no path clears the signature.
AppResult<void> set_signature_from_file(AppState& app, std::string_view token,
                                        const storage::RowId& user_id,
                                        const std::optional<std::string>& path);

// The first `limit` bytes of a regular file, or all of a shorter one (opened without waiting,
// so a FIFO is refused rather than waited on). Validation "Could not read file: {}".
AppResult<std::vector<std::uint8_t>> read_bounded_regular_file(const std::filesystem::path& path,
                                                               std::size_t limit);

// The stored image as padded base64, or none (no image, or no such row: a removed account's
// image is still answered). Guarded like set_user_signature.
AppResult<std::optional<std::string>> signature_png_base64(AppState& app, std::string_view token,
                                                           const storage::RowId& user_id);

}  // namespace rv::app
