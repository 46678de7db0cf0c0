/*
 * Reads and writes the manifest, reads backup files, and names, recognises and removes the
 * temporary files of backup work. Both readers open the file and pass one FileReader to
 * read_header_lines, which checks the magic, the manifest and the payload length.
 * read_backup_manifest stops there, while read_backup_header goes on with the same reader, since
 * its buffer may already hold payload bytes, and then checks the hash. The functions that make
 * temporary names and the patterns behind is_run_file_name must change together, or stale files
 * stay behind or the wrong ones are deleted.
 */
#include "storage/backup/backup_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <set>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "domain/unicode.hpp"
#include "storage/backup/backup_keys.hpp"
#include "storage/digest.hpp"
#include "storage/durable_file.hpp"
#include "storage/encoding.hpp"
#include "storage/random_bytes.hpp"

namespace rv::storage {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Header lines longer than these belong to no backup: the magic with its line end, and a
// manifest whose longest part is the shop's name.
constexpr std::size_t kMaxMagicLine = 1024;
constexpr std::size_t kMaxManifestLine = std::size_t{1} << 20;
constexpr std::size_t kReadChunk = 8192;

// Takes an integer only when it fits T and leaves `out` alone otherwise. For a 32-bit unsigned
// field 4294967296 is refused instead of wrapping to 0, and so are -1 and 2.0, which parse as a
// signed integer and as a float.
template <class T>
bool read_number(const json& object, const char* key, T& out) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return false;
  if constexpr (std::is_signed_v<T>) {
    // The parser stores a literal without a minus sign as unsigned, so a signed field has to check
    // its upper bound there and its lower bound in the other branch.
    if (it->is_number_unsigned()) {
      if (it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
    } else if (it->get<std::int64_t>() < std::numeric_limits<T>::min()) {
      return false;
    }
    out = static_cast<T>(it->get<std::int64_t>());
  } else {
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() > std::numeric_limits<T>::max()) return false;
    out = static_cast<T>(it->get<std::uint64_t>());
  }
  return true;
}

bool read_text(const json& object, const char* key, std::string& out) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// The file through one 8 KiB buffer: the two header lines, then the rest.
class FileReader {
 public:
  // The descriptor is borrowed: the caller closes it and must not read from it in between, or
  // bytes are lost to the buffer.
  explicit FileReader(int fd) : fd_(fd) {}

  // Up to and including the next line feed, or to the end of the file. nullopt: longer than
  // `max` without a line feed.
  BackupOr<std::optional<std::string>> line(std::size_t max) {
    std::string out;
    for (;;) {
      if (pos_ == len_) {
        auto filled = fill();
        if (!filled) return std::unexpected(filled.error());
        // The end of the file ends the line as well: the text so far is returned without a line
        // feed, and is empty if nothing was left.
        if (len_ == 0) return std::optional<std::string>(std::move(out));
      }
      const std::uint8_t* start = buffer_.data() + pos_;
      const std::size_t available = len_ - pos_;
      const void* lf = std::memchr(start, '\n', available);
      const std::size_t take = lf ? static_cast<const std::uint8_t*>(lf) - start + 1 : available;
      out.append(reinterpret_cast<const char*>(start), take);
      pos_ += take;
      // Checked after each piece, so a file without line feeds costs at most `max` plus one buffer
      // of memory. The line feed counts: with a max of 1024, 1023 bytes and a line feed pass, and
      // one byte more does not.
      if (out.size() > max) return std::optional<std::string>{};
      if (lf) return std::optional<std::string>(std::move(out));
    }
  }

  // Exactly out.size() more bytes, then the end of the file: false when the file ends
  // sooner or goes on.
  BackupOr<bool> rest_exactly(std::vector<std::uint8_t>& out) {
    // Reading the header lines usually pulls in payload too. After a 300-byte header in a full
    // buffer of 8192, the first 7892 payload bytes come from here, and the rest is read straight
    // into `out`.
    std::size_t at = std::min(out.size(), len_ - pos_);
    std::memcpy(out.data(), buffer_.data() + pos_, at);
    pos_ += at;
    while (at < out.size()) {
      ssize_t n = ::read(fd_, out.data() + at, std::min<std::size_t>(out.size() - at, 1 << 20));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(BackupError::io(last_error().message()));
      if (n == 0) return false;
      at += static_cast<std::size_t>(n);
    }
    // Bytes still buffered mean that the file goes on past the expected end. With an empty buffer,
    // only one more read can tell.
    if (pos_ < len_) return false;
    auto more = fill();
    if (!more) return std::unexpected(more.error());
    return len_ == 0;
  }

 private:
  BackupOr<void> fill() {
    // Emptied first, so that a failed read or the end of the file leaves no old bytes to be taken
    // twice. After success, len_ == 0 means the end of the file.
    pos_ = len_ = 0;
    for (;;) {
      ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(BackupError::io(last_error().message()));
      len_ = static_cast<std::size_t>(n);
      return {};
    }
  }

  int fd_;
  std::array<std::uint8_t, kReadChunk> buffer_{};
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

// Closes the descriptor on every way out of the function that holds it.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// A header line as text: Io when it is not UTF-8 (the reader of a text line cannot go on),
// then without its trailing white space.
BackupOr<std::string> header_text(std::string line) {
  if (!domain::is_valid_utf8(line)) {
    return std::unexpected(BackupError::io("stream did not contain valid UTF-8"));
  }
  std::string_view view = line;
  while (!view.empty()) {
    // Step back to the start of the last code point.
    std::size_t start = view.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(view[start]) & 0xC0) == 0x80) --start;
    // Since the text is valid UTF-8, `start` is now at a lead byte. For a trailing U+3000 (E3 80
    // 80) the loop above steps back over both 80 bytes, and all three are cut together. A final
    // line feed, or a carriage return before it, goes the same way.
    if (!domain::is_unicode_white_space(domain::decode_utf8_at(view, start).value)) break;
    view = view.substr(0, start);
  }
  return std::string(view);
}

}  // namespace

BackupOr<std::string> write_manifest_json(const Manifest& m) {
  // The ordered type keeps the keys as inserted; plain json would sort them by name.
  nlohmann::ordered_json out;
  out["format"] = m.format;
  out["created_at"] = m.created_at;
  out["app_version"] = m.app_version;
  out["schema_version"] = m.schema_version;
  out["shop_name"] = m.shop_name;
  out["payload_sha256"] = m.payload_sha256;
  out["payload_len"] = m.payload_len;
  out["plain_len"] = m.plain_len;
  out["kdf"] = write_kdf(m.kdf);
  out["salt_pw"] = m.salt_pw;
  out["wrapped_pw"] = m.wrapped_pw;
  out["salt_rk"] = m.salt_rk;
  out["wrapped_rk"] = m.wrapped_rk;
  try {
    // No indent means no line breaks, and a line feed inside a string is written as an escape, so
    // the manifest stays the single line that the reader expects. The strict handler throws on
    // text that is not UTF-8 instead of altering it.
    return out.dump(-1, ' ', false, json::error_handler_t::strict);
  } catch (const json::exception& e) {
    return std::unexpected(BackupError::json(e.what()));
  }
}

BackupOr<Manifest> read_manifest_json(std::string_view text) {
  // nlohmann keeps the last of a repeated key: a repeat must be seen while parsing.
  std::vector<std::set<std::string>> open_objects;
  bool repeated = false;
  // Keeps a stack with one set of seen keys for each open object. The same key in "kdf" and in the
  // outer object is no repeat, but twice within either one is.
  auto watch = [&](int, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::object_start) {
      open_objects.emplace_back();
    } else if (event == json::parse_event_t::object_end) {
      if (!open_objects.empty()) open_objects.pop_back();
    } else if (event == json::parse_event_t::key && !open_objects.empty()) {
      if (!open_objects.back().insert(parsed.get<std::string>()).second) repeated = true;
    }
    // True keeps the value. The parse runs to its end even after a repeat, which is judged
    // afterwards.
    return true;
  };
  json value;
  try {
    value = json::parse(text, watch);
  } catch (const json::exception&) {
    return std::unexpected(BackupError::not_backup_file());
  }
  if (repeated || !value.is_object()) return std::unexpected(BackupError::not_backup_file());

  Manifest m;
  // Stops at the first key that is absent, of another type or out of range. The half-filled
  // Manifest is then dropped.
  bool ok = read_number(value, "format", m.format) && read_number(value, "created_at", m.created_at) &&
            read_text(value, "app_version", m.app_version) &&
            read_number(value, "schema_version", m.schema_version) &&
            read_text(value, "shop_name", m.shop_name) &&
            read_text(value, "payload_sha256", m.payload_sha256) &&
            read_number(value, "payload_len", m.payload_len) &&
            read_number(value, "plain_len", m.plain_len) && read_text(value, "salt_pw", m.salt_pw) &&
            read_text(value, "wrapped_pw", m.wrapped_pw) && read_text(value, "salt_rk", m.salt_rk) &&
            read_text(value, "wrapped_rk", m.wrapped_rk);
  if (!ok) return std::unexpected(BackupError::not_backup_file());
  auto kdf = value.find("kdf");
  if (kdf == value.end()) return std::unexpected(BackupError::not_backup_file());
  auto read = read_kdf(*kdf);
  if (!read) return std::unexpected(BackupError::not_backup_file());
  m.kdf = *read;
  return m;
}

// Division truncates toward zero, so a negative remainder takes one more off: -1500 ms gives -1 -
// 1 = -2 seconds, while -1000 ms has no remainder and stays -1. The name uses local time, so the
// hour repeated when clocks go back can give a name that was used before.
std::string make_backup_file_name(std::int64_t created_at_ms) {
  // Floor division: a time before 1970 still names its own second.
  std::int64_t seconds = created_at_ms / 1000 - (created_at_ms % 1000 < 0 ? 1 : 0);
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  ::localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return fmt::format("Rivano-{}.rvbak", text);
}

// "a.rvbak" becomes "a.tqbak.part". Nothing random is added, so two copies of one backup into the
// same folder share a part file.
fs::path part_path_for(const fs::path& backup_path) {
  fs::path part = backup_path;
  part.replace_extension("tqbak.part");
  return part;
}

namespace {

// Six random bytes give the twelve lower-case hex digits that is_hex12_tag looks for.
std::string random_hex12() {
  std::array<std::uint8_t, 6> random{};
  fill_random_or_abort(random);
  return hex_encode(random);
}

}  // namespace

// stem() drops ".rvbak" before the random tag and the new extension are added. The file stays in
// the backup's own folder.
fs::path make_part_path(const fs::path& backup_path) {
  return backup_path.parent_path() /
         fmt::format("{}.{}.tqbak.part", backup_path.stem().string(), random_hex12());
}

fs::path make_run_temp_path(const fs::path& folder) {
  return folder / fmt::format(".tqbak-{}.part", random_hex12());
}

namespace {

bool chars_only(std::string_view text, std::size_t length, std::string_view allowed) {
  return text.size() == length && text.find_first_not_of(allowed) == std::string_view::npos;
}
bool is_hex12_tag(std::string_view text) { return chars_only(text, 12, "0123456789abcdef"); }

// `text` without `prefix` and `suffix`, or none when it lacks either.
std::optional<std::string_view> name_between(std::string_view text, std::string_view prefix, std::string_view suffix) {
  // The length is tested first: a prefix and suffix that share characters could both match a
  // shorter text, and the length computed below would wrap.
  if (text.size() < prefix.size() + suffix.size() || !text.starts_with(prefix) || !text.ends_with(suffix)) {
    return std::nullopt;
  }
  return text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
}

// A temporary database of a run or a restore, or one of its side files.
bool is_temporary_database_name(std::string_view name) {
  // At most one ending is removed, so ".tqbak-{hex}.part-wal" is recognised and the same name with
  // a second "-wal" is not.
  for (const std::string_view side : {"-journal", "-wal", "-shm"}) {
    if (name.ends_with(side)) {
      name.remove_suffix(side.size());
      break;
    }
  }
  const auto run = name_between(name, ".tqbak-", ".part");
  const auto copy = name_between(name, ".rvbak-", ".tmp");
  return (run && is_hex12_tag(*run)) || (copy && is_hex12_tag(*copy));
}

// "Rivano-{%Y%m%d-%H%M%S}.tqbak.part" of a copy, or with ".{12 hex}" before the extension of
// a run's own part file.
bool is_part_file_name(std::string_view name) {
  auto stem = name_between(name, "Rivano-", ".tqbak.part");
  if (!stem) return false;
  constexpr std::size_t kTime = 15;  // %Y%m%d-%H%M%S
  // 13 is the dot and its 12 hex digits, so a run's stem has 28 characters. The size is compared
  // before position 15 is read.
  if (stem->size() == kTime + 13 && (*stem)[kTime] == '.' && is_hex12_tag(stem->substr(kTime + 1))) {
    stem = stem->substr(0, kTime);
  }
  constexpr std::string_view kDigits = "0123456789";
  // Digits at 0 to 7, a hyphen at 8 and digits at 9 to 14. Only the shape is checked, not whether
  // it is a real date. The size comes first because substr(9) throws on a text shorter than that.
  return stem->size() == kTime && chars_only(stem->substr(0, 8), 8, kDigits) && (*stem)[8] == '-' &&
         chars_only(stem->substr(9), 6, kDigits);
}

}  // namespace

// A finished "Rivano-….rvbak" matches neither pattern, which is what keeps real backups out of
// remove_stale_run_files.
bool is_run_file_name(std::string_view name) { return is_temporary_database_name(name) || is_part_file_name(name); }

void remove_stale_run_files(const fs::path& folder) {
  std::error_code ec;
  // A folder that cannot be opened gives the end iterator, so nothing happens. An error while
  // stepping ends the sweep quietly.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from `ec`, so one file that cannot be checked or removed does not stop the loop.
    std::error_code ignored;
    // Only plain files: a folder or link of such a name is not one the program made.
    if (is_run_file_name(it->path().filename().native()) && it->is_regular_file(ignored) &&
        !it->is_symlink(ignored)) {
      // is_regular_file follows links, so the separate is_symlink test is what spares a link to a
      // plain file.
      fs::remove(it->path(), ignored);
    }
  }
}

fs::path make_temp_backup_path(const fs::path& folder) {
  return folder / fmt::format(".rvbak-{}.tmp", random_hex12());
}

void remove_wal_files(const fs::path& db_path) {
  std::error_code ignored;
  fs::remove(db_path, ignored);
  // The suffix is appended to the whole name, as SQLite does, and does not replace the extension.
  // Removing a file that is not there is no error.
  fs::remove(fs::path(db_path.native() + "-wal"), ignored);
  fs::remove(fs::path(db_path.native() + "-shm"), ignored);
}

namespace {

// The two header lines of an open file, checked against the file's size; the reader stands at
// the first payload byte.
BackupOr<BackupHeader> read_header_lines(int fd, FileReader& reader) {
  // Asked of the open descriptor, not the path, so the size belongs to the file being read even if
  // the name is replaced meanwhile.
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::unexpected(BackupError::io(last_error().message()));
  // A directory can be opened read-only, so it has to be refused here by name.
  if (S_ISDIR(info.st_mode)) {
    return std::unexpected(BackupError::io(std::make_error_code(std::errc::is_a_directory).message()));
  }
  auto magic_line = reader.line(kMaxMagicLine);
  if (!magic_line) return std::unexpected(magic_line.error());
  if (!*magic_line) return std::unexpected(BackupError::not_backup_file());
  // Counted before header_text trims the line: "RVBAK2" with its line feed is 7 bytes in the file
  // but 6 characters of text, and the payload offset needs the bytes.
  const std::uint64_t magic_bytes = (**magic_line).size();
  auto magic = header_text(std::move(**magic_line));
  if (!magic) return std::unexpected(magic.error());
  std::uint32_t version = 0;
  if (*magic == kBackupMagic1) {
    version = 1;
  } else if (*magic == kBackupMagic2) {
    version = 2;
  } else {
    return std::unexpected(BackupError::not_backup_file());
  }

  auto manifest_line = reader.line(kMaxManifestLine);
  if (!manifest_line) return std::unexpected(manifest_line.error());
  if (!*manifest_line) return std::unexpected(BackupError::not_backup_file());
  const std::uint64_t header_bytes = magic_bytes + (**manifest_line).size();
  auto manifest_text = header_text(std::move(**manifest_line));
  if (!manifest_text) return std::unexpected(manifest_text.error());
  auto manifest = read_manifest_json(*manifest_text);
  if (!manifest) return std::unexpected(manifest.error());
  // The version is stated twice, in the magic and in the manifest, and the two must agree.
  if (manifest->format != version) return std::unexpected(BackupError::not_backup_file());

  // A payload whose length cannot match is refused before anything is allocated for it.
  const auto file_size = static_cast<std::uint64_t>(info.st_size);
  // The first test keeps the subtraction from wrapping. A file of 1000 bytes with 400 bytes of
  // header must state a payload_len of exactly 600.
  if (header_bytes > file_size || manifest->payload_len != file_size - header_bytes) {
    return std::unexpected(BackupError::damaged("checksum mismatch"));
  }
  return BackupHeader{std::move(*manifest), header_bytes};
}

}  // namespace

BackupOr<BackupHeader> read_backup_manifest(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(BackupError::io(last_error().message()));
  FdCloser closer{fd};
  FileReader reader(fd);
  return read_header_lines(fd, reader);
}

BackupOr<BackupFileContents> read_backup_header(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(BackupError::io(last_error().message()));
  FdCloser closer{fd};
  FileReader reader(fd);
  auto header = read_header_lines(fd, reader);
  if (!header) return std::unexpected(header.error());
  BackupFileContents contents{std::move(header->manifest), {}};
  // The length has been matched to the file's size, so a manifest cannot cause an allocation
  // larger than the file.
  contents.payload.resize(static_cast<std::size_t>(contents.manifest.payload_len));
  auto whole = reader.rest_exactly(contents.payload);
  if (!whole) return std::unexpected(whole.error());
  // The file may have changed since its size was taken, so a short or longer read counts as damage
  // too. The hash is computed only for a payload of the right length and compared as hex text, so
  // letter case matters.
  if (!*whole || hex_encode(sha256({contents.payload})) != contents.manifest.payload_sha256) {
    return std::unexpected(BackupError::damaged("checksum mismatch"));
  }
  return contents;
}

}  // namespace rv::storage
