#pragma once
// The program's commands, fixed at build time: the rows of every area (desktop/commands/),
// joined. A command whose operation is not built is simply absent (the shell then answers
// "Command {} not found").
#include <cstdint>
#include <span>
#include <string_view>

#include "desktop/frame/call.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop {

using CommandEntry = CommandRow;

// Names are lower snake_case ASCII of 2 to 25 bytes.
inline constexpr std::size_t kMinCommandName = 2;
inline constexpr std::size_t kMaxCommandName = 25;

// Every row, in table order.
std::span<const CommandRow> command_table();
// Exact, case-sensitive match: one branch on the length, then byte comparisons within the
// names of that length. Null for no command.
const CommandRow* find_command(std::string_view name);

// Runs one row on the calling thread. A command that ends
// abnormally (an exception leaves it) still answers, Internal "unexpected failure: {}",
// unless it has answered already; the locks it held are poisoned by then. Nothing escapes
// into the caller's thread.
void run_command(const CommandRow& row, Call&& call);

}  // namespace rv::desktop
