// Signature commands: signature_png, set_signature_file, set_signature_b64.
#include <optional>
#include <string>

#include "app/auth/signatures.hpp"
#include "app/wire/reader.hpp"
#include "desktop/frame/command_handler.hpp"
#include "domain/try.hpp"

namespace rv::desktop::commands {
namespace {

// Reads or replaces the signature image of one account. The three commands share one argument
// reader, which takes the token, the account and, under a key the command names, an optional text.
// Each then passes the token on to its operation, with no session check of its own here.
struct SignatureArgs {
  std::string token;
  storage::RowId user_id;
  std::optional<std::string> text;  // path or base64, by command
};

ArgResult<SignatureArgs> read_signature_args(const Args& a, std::string_view text_key) {
  RV_ASSIGN(auto token, a.get("token", app::wire::read_text));
  RV_ASSIGN(auto user_id, a.get("user_id", app::wire::read_row_id));
  std::optional<std::string> text;
  // signature_png passes an empty key, so `text` stays unset and no third argument is read. The
  // setters name "path" or "png_b64", and an absent value reaches the operation as nullopt.
  if (!text_key.empty()) {
    RV_ASSIGN(text, a.get_optional(text_key, app::wire::read_text));
  }
  return SignatureArgs{std::move(token), user_id, std::move(text)};
}

}  // namespace

void signature_png(Call&& call) {
  serve(
      call, [](const Args& a) { return read_signature_args(a, {}); },
      [](app::AppState& app, SignatureArgs in) -> app::AppResult<nlohmann::json> {
        RV_ASSIGN(auto image, app::signature_png_base64(app, in.token, in.user_id));
        // An account with no image is a successful answer of null, not an error.
        if (!image) return nlohmann::json(nullptr);
        return nlohmann::json(std::move(*image));
      });
}

void set_signature_file(Call&& call) {
  serve(
      call, [](const Args& a) { return read_signature_args(a, "path"); },
      [](app::AppState& app, SignatureArgs in) {
        return app::set_signature_from_file(app, in.token, in.user_id, in.text);
      });
}

void set_signature_b64(Call&& call) {
  serve(
      call, [](const Args& a) { return read_signature_args(a, "png_b64"); },
      [](app::AppState& app, SignatureArgs in) {
        return app::set_signature_from_base64(app, in.token, in.user_id, in.text);
      });
}

}  // namespace rv::desktop::commands
