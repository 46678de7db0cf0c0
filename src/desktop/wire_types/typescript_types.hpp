#pragma once
// The front end's TypeScript types of every command's arguments and answer, written from the
// command rows and the wire layouts they read and write (ui/src/lib/wire.gen.ts).
#include <span>
#include <string>

#include "desktop/frame/command_row.hpp"

namespace rv::desktop {

// The whole file: one type per record (its answer form, every key present, and where
// keys may be left out, an "…In" form for arguments) and WireCommands, each command's
// {args, answer}. A hand-written command takes any arguments and answers unknown.
std::string typescript_wire_types(std::span<const CommandRow> rows);

}  // namespace rv::desktop
