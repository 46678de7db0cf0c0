#pragma once
// One signature image per account. Who may touch it depends on the account asked for, and
// set_signature_b64 refuses a damaged image before the session, so these read the token
// themselves and guard inside the operation.
#include "app/auth/signatures.hpp"
#include "app/auth/user_wire.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kSignatureCommands[] = {
    command<[](app::AppState& app, const app::SignatureArgs& in) {
      return app::signature_png_base64(app, in.token, in.user_id);
    }>("signature_png"),
    command<[](app::AppState& app, const app::SignatureFileArgs& in) {
      return app::set_signature_from_file(app, in.token, in.user_id, in.path);
    }>("set_signature_file"),
    command<[](app::AppState& app, const app::SignatureImageArgs& in) {
      return app::set_signature_from_base64(app, in.token, in.user_id, in.png_b64);
    }>("set_signature_b64"),
};

}  // namespace rv::desktop::commands
