// First-run setup: no session, nobody exists yet. Answers the recovery key once.
#include <nlohmann/json.hpp>

#include "app/setup/first_run.hpp"
#include "app/wire/reader.hpp"
#include "app/wire/wire_enums.hpp"
#include "desktop/frame/command_handler.hpp"
#include "domain/try.hpp"

namespace rv::app::wire {

// Reads the first-run form from the "input" argument, runs the setup and answers the recovery key
// it returns. The layout ties each wire key to a member of the input struct, and the command's
// reader uses it to fill that struct. Every key is required, so a detail the shop does not have
// must still be sent.
template <>
const RecordSpec<SetupInput>& WireRecord<SetupInput>::layout() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const RecordSpec<SetupInput> s{
      "SetupInput",
      {
          field<Text>("shop_name", Presence::Required, &SetupInput::shop_name),
          field<Text>("username", Presence::Required, &SetupInput::username),
          field<Text>("display_name", Presence::Required, &SetupInput::display_name),
          field<Text>("password", Presence::Required, &SetupInput::password),
          field<Text>("backup_password", Presence::Required, &SetupInput::backup_password),
          field<Text>("address", Presence::Required, &SetupInput::address),
          field<Text>("phone", Presence::Required, &SetupInput::phone),
          field<Text>("drug_licence_20b", Presence::Required, &SetupInput::drug_licence_20b),
          field<Text>("drug_licence_21b", Presence::Required, &SetupInput::drug_licence_21b),
          field<Text>("pharmacist_name", Presence::Required, &SetupInput::pharmacist_name),
          field<Text>("pharmacist_reg_no", Presence::Required, &SetupInput::pharmacist_reg_no),
          field<Enum<GstMode>>("gst_mode", Presence::Required, &SetupInput::gst_mode),
          field<Text>("gstin", Presence::Required, &SetupInput::gstin),
      }};
  return s;
}

}  // namespace rv::app::wire

namespace rv::desktop::commands {

// The layout specialization has to stay above this function, because the reader below uses it. No
// token is read, as no account exists to sign in with.
void setup(Call&& call) {
  serve(
      call,
      [](const Args& a) { return a.get("input", app::wire::read<app::wire::Rec<app::SetupInput>>); },
      [](app::AppState& app, app::SetupInput input) -> app::AppResult<nlohmann::ordered_json> {
        // A failed setup returns its error here, so an answer with a key means that run_setup
        // succeeded.
        RV_ASSIGN(auto recovery_key, app::run_setup(app, input));
        nlohmann::ordered_json answer;
        answer["recovery_key"] = std::move(recovery_key);
        return answer;
      });
}

}  // namespace rv::desktop::commands
