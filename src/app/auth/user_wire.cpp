/*
 * Describes how account records and command arguments map between JSON and C++ structs. Each
 * layout() builds a table on its first call, in a function-local static that pairs a wire key with
 * a value kind, a presence rule and a member pointer, and later calls return the same table by
 * reference. Records nest through Rec, so a change to the User or UserInput layout also changes
 * SessionInfo or SaveUserArgs. The keys are literals, independent of member names, so renaming a
 * member leaves the wire form as it was.
 */
#include "app/auth/user_wire.hpp"

#include "app/wire/id_version.hpp"
#include "app/wire/wire_enums.hpp"

namespace rv::app {

using storage::User;

// Turns null into a successful read that holds an empty optional, so callers must tell a failed
// read from an absent key. Other values go to IdVersion, whose error is passed on unchanged; a
// good key is wrapped in the optional.
wire::ReadResult<std::optional<UserKey>> UserKeyKind::read(const nlohmann::json& value) {
  if (value.is_null()) return std::optional<UserKey>{};
  auto key = wire::IdVersion<UserKey>::read(value);
  if (!key) return std::unexpected(std::move(key).error());
  return std::optional<UserKey>{*key};
}

}  // namespace rv::app

namespace rv::app::wire {

// The main role and the extra roles travel as two keys, while UserInput takes its roles as one
// list. last_login_at is the one field that may be missing: an account that has not signed in yet
// has no time to show.
template <>
const RecordSpec<User>& WireRecord<User>::layout() {
  static const RecordSpec<User> s{
      "User",
      {
          field<Id>("id", Presence::Required, &User::id),
          field<Text>("username", Presence::Required, &User::username),
          field<Text>("display_name", Presence::Required, &User::display_name),
          field<Enum<domain::Role>>("role", Presence::Required, &User::role),
          field<ListOf<Enum<domain::Role>>>("extra_roles", Presence::Required, &User::extra_roles),
          field<Flag>("active", Presence::Required, &User::active),
          field<Flag>("must_change_pw", Presence::Required, &User::must_change_pw),
          field<Text>("qualification", Presence::Required, &User::qualification),
          field<Text>("registration_no", Presence::Required, &User::registration_no),
          field<Flag>("has_signature", Presence::Required, &User::has_signature),
          field<I64>("version", Presence::Required, &User::version),
          field<Flag>("is_owner", Presence::Required, &User::is_owner),
          field<Opt<I64>>("last_login_at", Presence::Optional, &User::last_login_at),
      }};
  return s;
}

template <>
const RecordSpec<SessionInfo>& WireRecord<SessionInfo>::layout() {
  static const RecordSpec<SessionInfo> s{
      "SessionInfo",
      {
          field<Text>("token", Presence::Required, &SessionInfo::token),
          field<Rec<User>>("user", Presence::Required, &SessionInfo::user),
          field<ListOf<Enum<Permission>>>("permissions", Presence::Required, &SessionInfo::permissions),
          field<Text>("shop_name", Presence::Required, &SessionInfo::shop_name),
      }};
  return s;
}

// The order of the fields is part of the contract, because the input may also come as a bare
// array: username is element 0, roles element 2 and password element 6. A new field put in the
// middle would shift the later ones. Only password can be none.
template <>
const RecordSpec<UserInput>& WireRecord<UserInput>::layout() {
  static const RecordSpec<UserInput> s{
      "UserInput",
      {
          field<Text>("username", Presence::Required, &UserInput::username),
          field<Text>("display_name", Presence::Required, &UserInput::display_name),
          field<ListOf<Enum<domain::Role>>>("roles", Presence::Required, &UserInput::roles),
          field<Flag>("active", Presence::Required, &UserInput::active),
          field<Text>("qualification", Presence::Required, &UserInput::qualification),
          field<Text>("registration_no", Presence::Required, &UserInput::registration_no),
          field<Opt<Text>>("password", Presence::Optional, &UserInput::password),
      }};
  return s;
}

// id is required though it can be null: a new account sends null, an existing one its id and
// version. UserKeyKind has a read and no write, so this record is laid out for reading.
template <>
const RecordSpec<SaveUserArgs>& WireRecord<SaveUserArgs>::layout() {
  static const RecordSpec<SaveUserArgs> s{
      "SaveUserArgs",
      {
          field<UserKeyKind>("id", Presence::Required, &SaveUserArgs::id),
          field<Rec<UserInput>>("input", Presence::Required, &SaveUserArgs::input),
      }};
  return s;
}

// No token is listed here, unlike in SessionToken, UnlockArgs and the signature records, which
// carry their own.
template <>
const RecordSpec<ResetPasswordArgs>& WireRecord<ResetPasswordArgs>::layout() {
  static const RecordSpec<ResetPasswordArgs> s{
      "ResetPasswordArgs",
      {
          field<Id>("user_id", Presence::Required, &ResetPasswordArgs::user_id),
          field<Text>("temp", Presence::Required, &ResetPasswordArgs::temp),
      }};
  return s;
}

template <>
const RecordSpec<UserIdArgs>& WireRecord<UserIdArgs>::layout() {
  static const RecordSpec<UserIdArgs> s{
      "UserIdArgs", {field<Id>("user_id", Presence::Required, &UserIdArgs::user_id)}};
  return s;
}

// password is the caller's own, asked for to confirm the transfer, not that of the account in
// to_user_id.
template <>
const RecordSpec<TransferArgs>& WireRecord<TransferArgs>::layout() {
  static const RecordSpec<TransferArgs> s{
      "TransferArgs",
      {
          field<Id>("to_user_id", Presence::Required, &TransferArgs::to_user_id),
          field<Text>("password", Presence::Required, &TransferArgs::password),
      }};
  return s;
}

// The wire keys are the short old and new; new is a C++ keyword, so the members need other names.
template <>
const RecordSpec<PasswordChangeArgs>& WireRecord<PasswordChangeArgs>::layout() {
  static const RecordSpec<PasswordChangeArgs> s{
      "PasswordChangeArgs",
      {
          field<Text>("old", Presence::Required, &PasswordChangeArgs::old_password),
          field<Text>("new", Presence::Required, &PasswordChangeArgs::new_password),
      }};
  return s;
}

template <>
const RecordSpec<Credentials>& WireRecord<Credentials>::layout() {
  static const RecordSpec<Credentials> s{
      "Credentials",
      {
          field<Text>("username", Presence::Required, &Credentials::username),
          field<Text>("password", Presence::Required, &Credentials::password),
      }};
  return s;
}

template <>
const RecordSpec<ResetAdminArgs>& WireRecord<ResetAdminArgs>::layout() {
  static const RecordSpec<ResetAdminArgs> s{
      "ResetAdminArgs",
      {
          field<Text>("username", Presence::Required, &ResetAdminArgs::username),
          field<Text>("code", Presence::Required, &ResetAdminArgs::code),
          field<Text>("password", Presence::Required, &ResetAdminArgs::password),
      }};
  return s;
}

template <>
const RecordSpec<SessionToken>& WireRecord<SessionToken>::layout() {
  static const RecordSpec<SessionToken> s{
      "SessionToken", {field<Text>("token", Presence::Required, &SessionToken::token)}};
  return s;
}

template <>
const RecordSpec<UnlockArgs>& WireRecord<UnlockArgs>::layout() {
  static const RecordSpec<UnlockArgs> s{
      "UnlockArgs",
      {
          field<Text>("token", Presence::Required, &UnlockArgs::token),
          field<Text>("password", Presence::Required, &UnlockArgs::password),
      }};
  return s;
}

template <>
const RecordSpec<SignatureArgs>& WireRecord<SignatureArgs>::layout() {
  static const RecordSpec<SignatureArgs> s{
      "SignatureArgs",
      {
          field<Text>("token", Presence::Required, &SignatureArgs::token),
          field<Id>("user_id", Presence::Required, &SignatureArgs::user_id),
      }};
  return s;
}

// A missing path means clearing, so it must stay distinct from an empty string, which arrives as a
// present value.
template <>
const RecordSpec<SignatureFileArgs>& WireRecord<SignatureFileArgs>::layout() {
  static const RecordSpec<SignatureFileArgs> s{
      "SignatureFileArgs",
      {
          field<Text>("token", Presence::Required, &SignatureFileArgs::token),
          field<Id>("user_id", Presence::Required, &SignatureFileArgs::user_id),
          field<Opt<Text>>("path", Presence::Optional, &SignatureFileArgs::path),
      }};
  return s;
}

// Has the same shape as SignatureFileArgs, with the image text itself in place of a path.
template <>
const RecordSpec<SignatureImageArgs>& WireRecord<SignatureImageArgs>::layout() {
  static const RecordSpec<SignatureImageArgs> s{
      "SignatureImageArgs",
      {
          field<Text>("token", Presence::Required, &SignatureImageArgs::token),
          field<Id>("user_id", Presence::Required, &SignatureImageArgs::user_id),
          field<Opt<Text>>("png_b64", Presence::Optional, &SignatureImageArgs::png_b64),
      }};
  return s;
}

}  // namespace rv::app::wire
