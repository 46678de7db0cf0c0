#pragma once
// The program's commands, fixed at build time: name -> handler. A command whose handler is
// not built is simply absent (the shell then answers "Command {} not found").
#include <cstdint>
#include <span>
#include <string_view>

#include "desktop/frame/call.hpp"

namespace rv::desktop {

using CommandHandler = void (*)(Call&& call);

enum class RunOn : std::uint8_t {
  Worker,  // a task of its own on the command pool (every command but two)
  Caller,  // inside invoke_handler, on the delivering thread (print_page, client_log)
};

struct CommandEntry {
  std::string_view name;
  CommandHandler handler;
  RunOn run_on = RunOn::Worker;
};

// Names are lower snake_case ASCII of 2 to 25 bytes.
inline constexpr std::size_t kMinCommandName = 2;
inline constexpr std::size_t kMaxCommandName = 25;

// Every entry, in table order.
std::span<const CommandEntry> command_table();
// Exact, case-sensitive match: one branch on the length, then byte comparisons within the
// names of that length. Null for no command.
const CommandEntry* find_command(std::string_view name);

// Runs one handler on the calling thread. A handler that ends abnormally (an exception leaves
// it) still answers, Internal "unexpected failure: {}", unless it has answered already; the
// locks it held are poisoned by then. Nothing escapes into the caller's thread.
void run_command(CommandHandler handler, Call&& call);

}  // namespace rv::desktop
