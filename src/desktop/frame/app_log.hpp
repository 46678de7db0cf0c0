#pragma once
// The application log: one plain-text file, appended to and never read back. A line is the
// local time "%Y-%m-%d %H:%M:%S", a space and the message. Logging never disturbs the work
// that logs: every failure to log is ignored.
#include <filesystem>
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"
#include "desktop/frame/boot_state.hpp"

namespace rv::desktop {

// The computer's local time now, in a strftime format: "%Y-%m-%d %H:%M:%S" for log lines,
// "%Y%m%d-%H%M%S" for the folders a restore swap keeps.
std::string local_time_text(const char* format);

// The folder is created (mode 0700) and the file opened for appending (created 0600) for
// each line; the whole line goes out in one write, so concurrent lines never interleave.
void append_log_line(const std::filesystem::path& log_path, std::string_view message);

// An error's message as a log line holds it: whole up to kLogExcerptMaxBytes; a longer one
// (the integrity check lists every damaged page: megabytes on a large file) keeps its first
// "; "-separated entries that fit and ends "; … and {} more" with the count of the rest, or,
// being one long entry, its head and "… ({} bytes)" with the whole size.
inline constexpr std::size_t kLogExcerptMaxBytes = 4000;
std::string log_excerpt(std::string_view message);

// Writes "{}: {} {}" (command, kind name, message excerpt) when the error is of kind Internal.
void log_internal_error(const BootState& boot, std::string_view command,
                        const app::AppError& error);

// The front end's line: "ui: {}" with each line break (LF, CR LF, a lone CR, VT, FF, U+0085,
// U+2028, U+2029) replaced by " | " and every other control character (C0, DEL, C1) by a
// space, so one call is one line of the file and can neither forge nor hide another; the
// text capped at kClientLogMaxBytes (cut on a character boundary).
inline constexpr std::size_t kClientLogMaxBytes = 4000;
std::string client_log_message(std::string_view text);
void client_log(const BootState& boot, std::string_view text);

}  // namespace rv::desktop
