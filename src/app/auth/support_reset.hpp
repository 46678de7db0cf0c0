#pragma once
// The support-assisted admin reset ("phone reset"): the sign-in screen asks for a one-time
// challenge, the support desk works out a reset code from it with this installation's support
// secret, and the code together with an admin's user name and a new password resets that
// account. Neither command needs a session.
//
// The support secret and the support identifier are never built into the program: the
// support desk's provisioning step puts them into the program's secret store (the keyring
// item that holds the database key, or items of their own that the store picks up), under
// kSupportSecretName and kSupportIdName. Without both, both commands refuse with
// kResetNotSetUp.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

inline constexpr std::string_view kSupportSecretName = "support-secret";
inline constexpr std::string_view kSupportIdName = "support-id";
// Stands between the identifier and the challenge in the code's MAC input; the support desk's
// tool uses the same text.
inline constexpr std::string_view kResetLabel = "RVRESET";
inline constexpr std::string_view kResetNotSetUp =
    "Phone reset is not set up on this computer — please contact support";

// The ASCII letters and digits of the text, in order, upper-cased; everything else dropped.
std::string normalize_reset_code(std::string_view text);

// The first 10 base32 characters of the first 7 bytes of HMAC-SHA-256(secret, identifier ·
// kResetLabel · normalize_reset_code(challenge)).
std::string expected_reset_code(std::span<const std::uint8_t> secret, std::string_view identifier,
                                std::string_view challenge);

// 8 base32 characters from 5 random bytes, kept as the one pending challenge (replacing any
// earlier one). Refused with kResetNotSetUp when the support secret is not provisioned.
AppResult<std::string> reset_challenge(AppState& app);

// reset_admin's arguments, read in this order.
struct ResetAdminArgs {
  std::string username;
  std::string code;
  std::string password;
};

// Spends the pending challenge first, whatever follows; then, the first failure answering:
// kResetNotSetUp; "Generate a new challenge first"; a wrong code ("auth.reset_failed" audited,
// "Reset code is wrong — generate a new challenge and try again"); the password length; "No
// such user"; "Phone reset is only for admin accounts"; then write_admin_reset and every
// session of the account ends.
AppResult<void> reset_admin_by_code(AppState& app, const ResetAdminArgs& args);

// One transaction: the new hash with must_change_pw 0 (clears the lock-out), active again when
// it was not, and "auth.admin_reset" with no acting user.
storage::StorageResult<void> write_admin_reset(storage::Db& db, const storage::InstallIdentity& identity,
                                               const storage::RowId& user_id, bool active,
                                               std::string_view password_hash);

}  // namespace rv::app
