#pragma once
// The wire layouts of the account records and of the account commands' arguments. A User is
// written without its password hash or lock-out columns: its layout stops at last_login_at.
#include <optional>
#include <string>

#include "app/auth/ownership.hpp"
#include "app/auth/passwords.hpp"
#include "app/auth/session_info.hpp"
#include "app/auth/support_reset.hpp"
#include "app/auth/user_accounts.hpp"
#include "app/wire/reader.hpp"
#include "storage/users/user.hpp"

namespace rv::app {

// save_user's `id`: null for a new account, else [id text, version].
struct UserKeyKind {
  using value_type = std::optional<UserKey>;
  static wire::ReadResult<value_type> read(const nlohmann::json& value);
};

// The arguments of the session commands, whose token is their subject, and of the signature
// commands, whose guard needs the account first: both read the token themselves.
struct Credentials {
  std::string username;
  std::string password;
};
struct SessionToken {
  std::string token;
};
struct UnlockArgs {
  std::string token;
  std::string password;
};
struct SignatureArgs {
  std::string token;
  storage::RowId user_id;
};
struct SignatureFileArgs {
  std::string token;
  storage::RowId user_id;
  std::optional<std::string> path;  // none clears the signature
};
struct SignatureImageArgs {
  std::string token;
  storage::RowId user_id;
  std::optional<std::string> png_b64;  // none clears the signature
};

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<storage::User>& WireRecord<storage::User>::layout();
template <> const RecordSpec<SessionInfo>& WireRecord<SessionInfo>::layout();
// An object (unknown keys skipped) or the seven values as an array.
template <> const RecordSpec<UserInput>& WireRecord<UserInput>::layout();
template <> const RecordSpec<SaveUserArgs>& WireRecord<SaveUserArgs>::layout();
template <> const RecordSpec<ResetPasswordArgs>& WireRecord<ResetPasswordArgs>::layout();
template <> const RecordSpec<UserIdArgs>& WireRecord<UserIdArgs>::layout();
template <> const RecordSpec<TransferArgs>& WireRecord<TransferArgs>::layout();
template <> const RecordSpec<PasswordChangeArgs>& WireRecord<PasswordChangeArgs>::layout();
template <> const RecordSpec<Credentials>& WireRecord<Credentials>::layout();
template <> const RecordSpec<ResetAdminArgs>& WireRecord<ResetAdminArgs>::layout();
template <> const RecordSpec<SessionToken>& WireRecord<SessionToken>::layout();
template <> const RecordSpec<UnlockArgs>& WireRecord<UnlockArgs>::layout();
template <> const RecordSpec<SignatureArgs>& WireRecord<SignatureArgs>::layout();
template <> const RecordSpec<SignatureFileArgs>& WireRecord<SignatureFileArgs>::layout();
template <> const RecordSpec<SignatureImageArgs>& WireRecord<SignatureImageArgs>::layout();
}  // namespace rv::app::wire
