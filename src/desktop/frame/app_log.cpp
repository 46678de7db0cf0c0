/*
 * Appends timed lines to the log file and shapes the two kinds of text that go into it.
 * append_log_line opens, writes and closes on each call, so no descriptor is kept between lines.
 * Internal command errors reach it shortened by log_excerpt, the page's text flattened and capped
 * by client_log_message. append_log_line itself does not look for line breaks in the message.
 */
#include "desktop/frame/app_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include <fmt/core.h>

#include "desktop/frame/private_dirs.hpp"

namespace rv::desktop {

std::string local_time_text(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // If the conversion fails, the zeroed fields still format, as 1900-01-00 00:00:00, and the line
  // is written all the same.
  if (!::localtime_r(&now, &local)) local = std::tm{};
  char text[64];
  const std::size_t size = std::strftime(text, sizeof text, format, &local);
  return std::string(text, size);
}

namespace {

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    // A short write goes on from the first unwritten byte and EINTR is retried; another error
    // drops the rest.
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Cuts at a byte count without splitting a UTF-8 sequence.
std::string_view cut_utf8(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[end] is the first byte dropped: a three-byte character starting at 3999 has a
  // continuation byte at 4000, so a cut at 4000 moves back to 3999.
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

void append_log_line(const std::filesystem::path& log_path, std::string_view message) {
  if (log_path.has_parent_path()) (void)make_private_dirs(log_path.parent_path());
  const int fd = ::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  write_all(fd, fmt::format("{} {}\n", local_time_text("%Y-%m-%d %H:%M:%S"), message));
  ::close(fd);
}

std::string log_excerpt(std::string_view message) {
  if (message.size() <= kLogExcerptMaxBytes) return std::string(message);
  constexpr std::string_view kSeparator = "; ";
  // There is one more entry than separators, so entries starts at 1. Three entries of 1998 bytes
  // have separators at 1998 and 3998: two are kept and the text ends in "and 1 more".
  std::size_t entries = 1, kept = 0, kept_end = 0;
  for (std::size_t at = message.find(kSeparator); at != std::string_view::npos;
       at = message.find(kSeparator, at + kSeparator.size())) {
    ++entries;
    if (at <= kLogExcerptMaxBytes) {
      ++kept;
      kept_end = at;
    }
  }
  if (kept == 0) return fmt::format("{} … ({} bytes)", cut_utf8(message, kLogExcerptMaxBytes), message.size());
  return fmt::format("{}; … and {} more", message.substr(0, kept_end), entries - kept);
}

void log_internal_error(const BootState& boot, std::string_view command,
                        const app::AppError& error) {
  if (error.kind != app::ErrorKind::Internal) return;
  append_log_line(boot.log_path, fmt::format("{}: {} {}", command, app::error_kind_name(error.kind),
                                             log_excerpt(error.message)));
}

std::string client_log_message(std::string_view text) {
  std::string flat;
  flat.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    // U+2028 and U+2029 (E2 80 A8/A9) end a line for some readers; C1 controls are C2 80-9F.
    const bool separator = c == 0xE2 && next == 0x80 && i + 2 < text.size() &&
                           (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                            static_cast<unsigned char>(text[i + 2]) == 0xA9);
    const bool c1 = c == 0xC2 && next >= 0x80 && next <= 0x9F;
    if (c == '\r' || c == '\n' || c == '\v' || c == '\f' || separator || (c1 && next == 0x85)) {
      // The loop's own ++i passes the first byte; these skip the rest of the sequence, so CR LF
      // gives one " | ".
      if (c == '\r' && next == '\n') ++i;
      if (separator) i += 2;
      if (c1) ++i;
      flat += " | ";
    } else if (c < 0x20 || c == 0x7F || c1) {
      if (c1) ++i;
      flat += ' ';
    } else {
      flat += static_cast<char>(c);
    }
  }
  // The cap comes after flattening, because " | " can be longer than what it replaces; the "ui: "
  // prefix is not counted.
  return fmt::format("ui: {}", cut_utf8(flat, kClientLogMaxBytes));
}

void client_log(const BootState& boot, std::string_view text) {
  append_log_line(boot.log_path, client_log_message(text));
}

}  // namespace rv::desktop
