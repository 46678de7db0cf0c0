// The command table. To add a command: declare its handler in its area's block and add one
// row. Names are checked at compile time (2 to 25 bytes of lower snake_case, no repeats).
#include "desktop/frame/command_table.hpp"

#include <array>
#include <cstdint>
#include <iterator>

namespace rv::desktop::commands {
// boot_commands.cpp
void boot_error(Call&& call);
void boot_status(Call&& call);
// auth_commands.cpp
void login(Call&& call);
void logout(Call&& call);
void lock(Call&& call);
void unlock(Call&& call);
void me(Call&& call);
void change_password(Call&& call);
// user_commands.cpp
void list_users(Call&& call);
void save_user(Call&& call);
void admin_reset_password(Call&& call);
void remove_user(Call&& call);
void transfer_ownership(Call&& call);
// signature_commands.cpp
void signature_png(Call&& call);
void set_signature_file(Call&& call);
void set_signature_b64(Call&& call);
// setup_commands.cpp
void setup(Call&& call);
// settings_commands.cpp
void get_settings(Call&& call);
void save_settings(Call&& call);
void billing_missing(Call&& call);
// shell_commands.cpp
void print_page(Call&& call);
void client_log(Call&& call);
}  // namespace rv::desktop::commands

namespace rv::desktop {

namespace {

constexpr CommandEntry kCommands[] = {
    // start-up state
    {"boot_error", commands::boot_error},
    {"boot_status", commands::boot_status},
    {"setup", commands::setup},
    // shop settings
    {"get_settings", commands::get_settings},
    {"save_settings", commands::save_settings},
    {"billing_missing", commands::billing_missing},
    // sign-in and sessions
    {"login", commands::login},
    {"logout", commands::logout},
    {"lock", commands::lock},
    {"unlock", commands::unlock},
    {"me", commands::me},
    {"change_password", commands::change_password},
    // staff accounts
    {"list_users", commands::list_users},
    {"save_user", commands::save_user},
    {"admin_reset_password", commands::admin_reset_password},
    {"remove_user", commands::remove_user},
    {"transfer_ownership", commands::transfer_ownership},
    // signatures
    {"signature_png", commands::signature_png},
    {"set_signature_file", commands::set_signature_file},
    {"set_signature_b64", commands::set_signature_b64},
    // the window (inline on the main thread)
    {"print_page", commands::print_page, RunOn::Caller},
    {"client_log", commands::client_log, RunOn::Caller},
};

constexpr std::size_t kCount = std::size(kCommands);

consteval bool names_are_valid() {
  for (std::size_t i = 0; i < kCount; ++i) {
    const std::string_view name = kCommands[i].name;
    if (name.size() < kMinCommandName || name.size() > kMaxCommandName) return false;
    for (char c : name) {
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (kCommands[j].name == name) return false;
    }
  }
  return true;
}
static_assert(names_are_valid(), "command names: 2-25 bytes of [a-z0-9_], each name once");

// Entries grouped by name length, built by the compiler: group `len` is
// order[start[len] .. start[len + 1]).
struct LengthIndex {
  std::array<std::uint16_t, kMaxCommandName + 2> start{};
  std::array<std::uint16_t, kCount> order{};
};

consteval LengthIndex build_length_index() {
  LengthIndex index;
  std::array<std::uint16_t, kMaxCommandName + 2> count{};
  for (const auto& entry : kCommands) ++count[entry.name.size()];
  std::uint16_t at = 0;
  for (std::size_t len = 0; len <= kMaxCommandName; ++len) {
    index.start[len] = at;
    at = static_cast<std::uint16_t>(at + count[len]);
  }
  index.start[kMaxCommandName + 1] = at;
  std::array<std::uint16_t, kMaxCommandName + 2> next = index.start;
  for (std::size_t i = 0; i < kCount; ++i) {
    index.order[next[kCommands[i].name.size()]++] = static_cast<std::uint16_t>(i);
  }
  return index;
}

constexpr LengthIndex kByLength = build_length_index();

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

const CommandEntry* find_command(std::string_view name) {
  const std::size_t len = name.size();
  if (len < kMinCommandName || len > kMaxCommandName) return nullptr;
  for (std::uint16_t i = kByLength.start[len]; i < kByLength.start[len + 1]; ++i) {
    const CommandEntry& entry = kCommands[kByLength.order[i]];
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace rv::desktop
