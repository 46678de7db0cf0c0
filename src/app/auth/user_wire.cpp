#include "app/auth/user_wire.hpp"

#include "app/wire/wire_enums.hpp"
#include "app/wire/writer.hpp"

namespace rv::app {

namespace wire {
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
}  // namespace wire

void serialize_user(std::string& out, const User& user) {
  wire::ObjectWriter object(out);
  object.field("id", user.id)
      .field("username", user.username)
      .field("display_name", user.display_name)
      .field("role", user.role)
      .field("extra_roles", user.extra_roles)
      .field("active", user.active)
      .field("must_change_pw", user.must_change_pw)
      .field("qualification", user.qualification)
      .field("registration_no", user.registration_no)
      .field("has_signature", user.has_signature)
      .field("version", user.version)
      .field("is_owner", user.is_owner)
      .field("last_login_at", user.last_login_at);
  object.close();
}

std::string serialize_users(const std::vector<User>& users) {
  std::string out;
  wire::write_array(out, users, [](std::string& o, const User& u) { serialize_user(o, u); });
  return out;
}

std::string serialize_session_info(const SessionInfo& info) {
  std::string out;
  wire::ObjectWriter object(out);
  object.field("token", info.token);
  serialize_user(object.key("user"), info.user);
  wire::write_array(object.key("permissions"), info.permissions,
                    [](std::string& o, Permission p) { wire::write_string(o, permission_key(p)); });
  object.field("shop_name", info.shop_name);
  object.close();
  return out;
}

wire::ReadResult<UserInput> read_user_input(const nlohmann::json& value) {
  return wire::read_record(value, wire::WireRecord<UserInput>::layout());
}

wire::ReadResult<std::optional<UserKey>> read_user_key(const nlohmann::json& value) {
  if (value.is_null()) return std::optional<UserKey>{};
  if (!value.is_array()) {
    return std::unexpected(wire::invalid_type(wire::describe_found(value), "a tuple of size 2"));
  }
  if (value.size() != 2) {
    return std::unexpected(wire::invalid_length(value.size(), "a tuple of size 2"));
  }
  auto id = wire::Id::read(value[0]);
  if (!id) return std::unexpected(std::move(id).error());
  auto version = wire::I64::read(value[1]);
  if (!version) return std::unexpected(std::move(version).error());
  return std::optional<UserKey>{UserKey{*id, *version}};
}

}  // namespace rv::app
