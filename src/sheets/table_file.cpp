#include "app/import/import_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <string>

#include <fmt/core.h>

#include "app/import/import_readers.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"

namespace rv::app {
namespace {

constexpr std::string_view kCantOpen =
    "Couldn't open that file. It may have been moved, or is open in another program.";
constexpr std::string_view kCantRead = "Couldn't read that file. Close it in Excel and try again.";
constexpr std::string_view kWrongKind = "Choose a .csv, .xlsx or .xls file";

AppError too_large(std::uint64_t size) {
  return validation_error(fmt::format(
      "That file is {:.1f} MB; the limit is 12 MB. Export only the item list.",
      static_cast<double>(size) / 1'048'576.0));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// The extension of the path's last component, lower-cased in ASCII; none when the last "."
// is the component's first character, or when there is no "." at all.
std::optional<std::string> extension_of(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view extension = last.substr(dot + 1);
  if (!domain::is_valid_utf8(extension)) return std::nullopt;
  std::string lower(extension);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

AppError too_many_rows_error() {
  return validation_error(fmt::format(
      "That file has more than {} rows. Split it into smaller files.", kToldImportRows));
}

AppError unreadable_workbook_error() {
  return validation_error("That spreadsheet couldn't be read. Save it again from Excel and retry.");
}

AppResult<std::vector<std::uint8_t>> open_import_file(std::string_view path) {
  const std::string path_text(path);
  struct stat info {};
  // Only a regular file: opening a pipe or a device would wait or never end.
  if (::stat(path_text.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::unexpected(validation_error(std::string(kCantOpen)));
  }
  if (info.st_size == 0) return std::unexpected(validation_error("That file is empty"));
  if (static_cast<std::uint64_t>(info.st_size) > kMaxImportFileBytes) {
    return std::unexpected(too_large(static_cast<std::uint64_t>(info.st_size)));
  }
  Fd fd(::open(path_text.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat opened {};
  if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
    return std::unexpected(validation_error(std::string(kCantRead)));
  }
  // At most one byte past the limit: the file may have grown since it was measured.
  std::vector<std::uint8_t> bytes(kMaxImportFileBytes + 1);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(validation_error(std::string(kCantRead)));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > kMaxImportFileBytes) {
    const auto size = static_cast<std::uint64_t>(opened.st_size);
    return std::unexpected(too_large(size > filled ? size : filled));
  }
  if (filled == 0) return std::unexpected(validation_error("That file is empty"));
  bytes.resize(filled);
  bytes.shrink_to_fit();
  return bytes;
}

AppResult<SheetTable> read_table_file(std::string_view path, std::span<const std::uint8_t> bytes,
                                      const std::optional<std::string>& sheet) {
  const auto extension = extension_of(path);
  if (!extension) return std::unexpected(validation_error(std::string(kWrongKind)));
  if (*extension == "csv" || *extension == "txt") {
    SheetTable table;
    RV_ASSIGN(table.rows, read_text_rows(std::string_view(
                              reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    return table;
  }
  if (*extension == "xls" || *extension == "xlsx" || *extension == "xlsm" ||
      *extension == "xlsb" || *extension == "ods") {
    return read_workbook(bytes, sheet);
  }
  return std::unexpected(validation_error(std::string(kWrongKind)));
}

std::optional<domain::Date> spreadsheet_serial_date(double serial) {
  if (!(serial >= 1.0 && serial <= 2'958'465.0)) return std::nullopt;
  // A minute's tolerance: a time a few seconds short of midnight, stored as …9995, is the
  // next day.
  const auto days = static_cast<std::int64_t>(std::floor(serial + 0.0006944444444444445));
  static const std::int64_t kEpoch = domain::days_from_civil({1899, 12, 30});
  return domain::civil_from_days(kEpoch + days);
}

}  // namespace rv::app
