#pragma once
// A command is a row: its name, its guard, the app operation it calls and where it runs. The
// row reads the arguments through the operation's input record, answers the boot error after
// a failed start, passes the guard, calls the operation and writes its result; a command adds
// one operation, one layout and one row in its area's file under desktop/commands/.
//
//   // app/audit/audit_log_search.hpp: the input record, its layout and the operation
//   struct AuditSearchArgs { storage::AuditQuery query; };
//   AppResult<storage::AuditPage> audit_search(AppState&, const Actor&, const AuditSearchArgs&);
//
//   // desktop/commands/audit_commands.hpp: the row
//   inline constexpr CommandRow kAuditCommands[] = {
//       command<&app::audit_search>("audit_search", Guard::permission(Permission::AuditRead)),
//   };
//
// Operations take one of these shapes (In and Out are records; In may be left out):
//   AppResult<Out> op(AppState&, const Actor&, const In&)  // guarded: the row passes the guard
//   AppResult<Out> op(AppState&, const In&)                // Guard::none()
// In's layout fields are the command's top-level argument keys other than "token", read in
// layout order by the record's presence rules: Required must be there, Optional takes an
// absent key or null as none, Defaulted keeps the record's default when the key is absent.
// A command whose token is its subject (logout, lock, unlock, me) or whose guard needs its
// input first (the signature commands) takes Guard::none() and lists "token" in In itself.
// Out is written by wire::write_result: void as null, a list or optional element by element,
// a value with a write_value overload by that, any other record by its layout.
//
// The order of the answers is fixed: "token" then In's keys (the bridge's plain-text
// argument error), then the boot error, then the guard, then the operation. An Internal error
// is logged under the command's name, unless the row is Logging::Silent. A command that fits
// none of this keeps a hand-written body in the same table, handwritten<&body>(name): the body
// `void (HandCall<In, Out>&&)` reads its arguments only as In and answers only an Out, so its
// row carries their shapes as an operation's row does.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/auth/access.hpp"
#include "app/auth/permissions.hpp"
#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/wire/reader.hpp"
#include "desktop/frame/call.hpp"
#include "desktop/frame/command_handler.hpp"

namespace rv::desktop {

using app::Permission;

// What a signed-in caller must be. Every kind but None and Session also refuses an account
// that still has to change its password ("Change your password first").
struct Guard {
  enum class Kind : std::uint8_t {
    None,           // no session: the command reads no token
    Session,        // require_session: signed in and not locked (the password change)
    SignedIn,       // require_settled_session
    Permission,     // require_permission with `permission`
    SalesView,      // require_sales_view
    PurchasesView,  // require_purchases_view
    Rule,           // `rule`, a guard of the command's area over the token
  };
  using RuleFn = app::AppResult<app::Actor> (*)(app::AppState&, std::string_view token);

  Kind kind = Kind::None;
  Permission permission = Permission::AuditRead;
  RuleFn rule = nullptr;

  static constexpr Guard none() { return {}; }
  static constexpr Guard session() { return {Kind::Session}; }
  static constexpr Guard signed_in() { return {Kind::SignedIn}; }
  static constexpr Guard permission_of(Permission p) { return {Kind::Permission, p}; }
  static constexpr Guard sales_view() { return {Kind::SalesView}; }
  static constexpr Guard purchases_view() { return {Kind::PurchasesView}; }
  static constexpr Guard custom(RuleFn fn) { return {Kind::Rule, Permission::AuditRead, fn}; }
};

// Shorter spelling for the common case: needs(Permission::UsersManage).
constexpr Guard needs(Permission p) { return Guard::permission_of(p); }

// The guard's Actor (an empty one for Guard::none()) or its refusal.
app::AppResult<app::Actor> pass_guard(app::AppState& app, std::string_view token, const Guard& guard);

enum class RunOn : std::uint8_t {
  Worker,  // a task of its own on the command pool (every command but two)
  Caller,  // inside invoke_handler, on the delivering thread (print_page, client_log)
};

struct CommandRow;
using RowHandler = void (*)(const CommandRow& row, Call&& call);

struct CommandRow {
  std::string_view name;
  Guard guard;
  RowHandler run = nullptr;
  RunOn run_on = RunOn::Worker;
  Logging logging = Logging::Internal;
  // The wire shapes of the arguments (In's fields) and the answer. The front end's command
  // types are generated from them.
  app::wire::FieldsOf args = nullptr;
  app::wire::ShapeOf answer = nullptr;
};

namespace detail {

// The shape of an operation, from its pointer type.
template <class Op>
struct OpShape;
template <class Out, class In>
struct OpShape<app::AppResult<Out> (*)(app::AppState&, const app::Actor&, const In&)> {
  using Input = In;
  using Output = Out;
  static constexpr bool kActor = true;
};
template <class Out>
struct OpShape<app::AppResult<Out> (*)(app::AppState&, const app::Actor&)> {
  struct Input {};
  using Output = Out;
  static constexpr bool kActor = true;
};
template <class Out, class In>
struct OpShape<app::AppResult<Out> (*)(app::AppState&, const In&)> {
  using Input = In;
  using Output = Out;
  static constexpr bool kActor = false;
};
template <class Out>
struct OpShape<app::AppResult<Out> (*)(app::AppState&)> {
  struct Input {};
  using Output = Out;
  static constexpr bool kActor = false;
};

// One argument through one field of the input record, by its presence.
ArgResult<void> read_argument(const Args& args, std::string_view key, app::wire::Presence presence,
                              const std::function<app::wire::ReadResult<void>(const nlohmann::json&)>& read);

template <class In>
ArgResult<In> read_input(const Args& args) {
  In in{};
  if constexpr (!std::is_empty_v<In>) {
    for (const auto& field : app::wire::WireRecord<In>::layout().fields) {
      auto read = read_argument(args, field.key, field.presence,
                                [&](const nlohmann::json& value) { return field.read(value, in); });
      if (!read) return std::unexpected(std::move(read).error());
    }
  }
  return in;
}

template <class Out>
app::AppResult<JsonText> written(app::AppResult<Out>&& outcome) {
  if (!outcome) return std::unexpected(std::move(outcome).error());
  JsonText text;
  if constexpr (std::is_void_v<Out>) {
    text.text = "null";
  } else {
    app::wire::write_result(text.text, *outcome);
  }
  return text;
}

template <auto Op>
void run_row(const CommandRow& row, Call&& call) {
  using Shape = OpShape<decltype(+Op)>;
  using In = typename Shape::Input;
  struct Arguments {
    std::string token;
    In in;
  };
  const Guard guard = row.guard;
  serve(
      call,
      [&](const Args& args) -> ArgResult<Arguments> {
        Arguments out;
        if (guard.kind != Guard::Kind::None) {
          auto token = args.get("token", app::wire::read_text);
          if (!token) return std::unexpected(std::move(token).error());
          out.token = std::move(*token);
        }
        auto in = read_input<In>(args);
        if (!in) return std::unexpected(std::move(in).error());
        out.in = std::move(*in);
        return out;
      },
      [&](app::AppState& app, Arguments args) -> app::AppResult<JsonText> {
        if constexpr (Shape::kActor) {
          auto actor = pass_guard(app, args.token, guard);
          if (!actor) return std::unexpected(std::move(actor).error());
          if constexpr (std::is_empty_v<In>) {
            return written(Op(app, *actor));
          } else {
            return written(Op(app, *actor, args.in));
          }
        } else {
          if (guard.kind != Guard::Kind::None) {
            auto actor = pass_guard(app, args.token, guard);
            if (!actor) return std::unexpected(std::move(actor).error());
          }
          if constexpr (std::is_empty_v<In>) {
            return written(Op(app));
          } else {
            return written(Op(app, args.in));
          }
        }
      },
      row.logging);
}

template <class In>
void input_fields(std::vector<app::wire::FieldShape>& out) {
  if constexpr (!std::is_empty_v<In>) app::wire::detail::record_fields<In>(out);
}

}  // namespace detail

// The call of a hand-written body, typed by the body: `void body(HandCall<In, Out>&&)`. In is
// read by its layout under a row's rules (NoArgs for none); Out is written by write_result
// (void: null). The body decides the order of its steps and whether it logs.
template <class In, class Out>
class HandCall {
 public:
  explicit HandCall(Call&& call) : call_(std::move(call)) {}

  ArgResult<In> arguments() const {
    const Args args(call_.command, call_.args_json);
    return detail::read_input<In>(args);
  }
  const std::shared_ptr<PageHost>& window() const { return call_.window; }
  // For a body whose answer outlives it without being sent (the relaunch keeps it parked).
  const Responder& responder() const { return call_.respond; }

  void answer()
    requires std::is_void_v<Out>
  {
    answer_null(call_);
  }
  template <class V = Out>
    requires(!std::is_void_v<V>)
  void answer(const std::type_identity_t<V>& value) {
    std::string text;
    app::wire::write_result(text, value);
    answer_json_text(call_, std::move(text));
  }
  void refuse(const ArgError& error) { answer_text_error(call_, error.text); }
  void fail(const app::AppError& error) { answer_app_error(call_, error); }

  // `run()`'s outcome (an app::AppResult<Out>) through run_and_answer.
  template <class Run>
  void run(const BootState& boot, Logging logging, Run&& run) {
    run_and_answer(call_, boot, logging, [&] {
      app::AppResult<Out> outcome = std::forward<Run>(run)();
      return detail::written(std::move(outcome));
    });
  }
  // The whole common frame (`serve`) with In as the arguments: `body(const CommandContext&, In)`
  // answers an app::AppResult<Out>.
  template <class Body>
  void serve(Body&& body, Logging logging) {
    desktop::serve(
        call_, [](const Args& args) { return detail::read_input<In>(args); },
        [&](const CommandContext& cx, In in) {
          app::AppResult<Out> outcome = body(cx, std::move(in));
          return detail::written(std::move(outcome));
        },
        logging);
  }

 private:
  Call call_;
};

namespace detail {

template <class Body>
struct HandShape;
template <class In, class Out>
struct HandShape<void (*)(HandCall<In, Out>&&)> {
  using Input = In;
  using Output = Out;
};

template <auto Body>
void run_handwritten(const CommandRow&, Call&& call) {
  using Shape = HandShape<decltype(+Body)>;
  Body(HandCall<typename Shape::Input, typename Shape::Output>(std::move(call)));
}

}  // namespace detail

// The row of an operation. A guarded operation (one that takes the Actor) needs a guard.
template <auto Op>
consteval CommandRow command(std::string_view name, Guard guard = Guard::none(),
                             Logging logging = Logging::Internal) {
  if (detail::OpShape<decltype(+Op)>::kActor && guard.kind == Guard::Kind::None) {
    throw "an operation that takes the Actor needs a guard";
  }
  using Shape = detail::OpShape<decltype(+Op)>;
  return {name,     guard, &detail::run_row<Op>, RunOn::Worker, logging, &detail::input_fields<typename Shape::Input>,
          &app::wire::result_shape<typename Shape::Output>};
}

// The row of a hand-written body, which reads, guards and answers by itself through its
// HandCall; the row's shapes are the HandCall's In and Out.
template <auto Body>
consteval CommandRow handwritten(std::string_view name, RunOn run_on = RunOn::Worker) {
  using Shape = detail::HandShape<decltype(+Body)>;
  return {name,
          Guard::none(),
          &detail::run_handwritten<Body>,
          run_on,
          Logging::Internal,
          &detail::input_fields<typename Shape::Input>,
          &app::wire::result_shape<typename Shape::Output>};
}

}  // namespace rv::desktop
