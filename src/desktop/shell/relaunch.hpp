#pragma once
// Restarting the program in place: the window and the single-instance socket go first, so the
// new image can claim them, then the program's own file is executed with the arguments it was
// started with (same process, same environment).
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "desktop/frame/call.hpp"

namespace rv::desktop {

// The program's own file, as the system named it when this process started; empty when it
// cannot be read. Call once at the top of main, before anything can replace the file.
void remember_program_file();
const std::filesystem::path& program_file();

// Checks that the program's file can still be executed, then asks the main loop to end so the
// program relaunches (run_program sees relaunch_requested()). `parked` is the caller's answer,
// kept unanswered until the process is replaced: the old page gets none. Any thread.
std::expected<void, std::string> request_relaunch(Responder parked);
bool relaunch_requested();
// Asks the main loop to end without a relaunch; the program then takes its exit backup and
// ends. Any thread.
void request_quit();

// Executes `program` in place of this process with `argv` (its first entry the name the
// program is called by), after marking every descriptor above 2 close-on-exec. Returns only
// when that fails, with the system's text.
std::string relaunch_program(const std::filesystem::path& program, std::span<char* const> argv);

}  // namespace rv::desktop
