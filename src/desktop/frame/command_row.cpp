/*
 * Settles two questions for a command row: whether one argument can be read, and whether the
 * caller may go on. The row template calls read_argument for each layout field and pass_guard only
 * once all of them are read, so a malformed argument is answered ahead of a refusal.
 */
#include "desktop/frame/command_row.hpp"

namespace rv::desktop {

app::AppResult<app::Actor> pass_guard(app::AppState& app, std::string_view token, const Guard& guard) {
  switch (guard.kind) {
    case Guard::Kind::None: return app::Actor{};
    case Guard::Kind::Session: return app::require_session(app, token);
    case Guard::Kind::SignedIn: return app::require_settled_session(app, token);
    case Guard::Kind::Permission: return app::require_permission(app, token, guard.permission);
    case Guard::Kind::SalesView: return app::require_sales_view(app, token);
    case Guard::Kind::PurchasesView: return app::require_purchases_view(app, token);
    case Guard::Kind::Rule: return guard.rule(app, token);
  }
  // Reached only if kind holds a value outside the enumeration, which is then refused.
  return std::unexpected(app::permission_error());
}

namespace detail {

ArgResult<void> read_argument(const Args& args, std::string_view key, app::wire::Presence presence,
                              const std::function<app::wire::ReadResult<void>(const nlohmann::json&)>& read) {
  auto value = args.lookup(key);
  if (!value) return std::unexpected(std::move(value).error());
  if (!*value) {
    if (presence == app::wire::Presence::Required) return std::unexpected(args.missing(key));
    return {};
  }
  // Null under Defaulted is not skipped: it reaches the field's reader, as under Required.
  if (presence == app::wire::Presence::Optional && (*value)->is_null()) return {};
  auto done = read(**value);
  if (!done) return std::unexpected(args.invalid(key, done.error()));
  return {};
}

}  // namespace detail
}  // namespace rv::desktop
