/*
 * Loads a table file into memory under a size limit, then hands its bytes to the text or workbook
 * reader. open_table_file checks the path, opens it and checks the descriptor again, because the
 * file can change between those steps. read_table_file never touches the disk: it uses the path
 * only for its extension and works on the bytes it is given. Failures come back as SheetError
 * values.
 */
#include "sheets/table_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "sheets/table_readers.hpp"

namespace rv::sheets {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  // Copying is disabled because two owners would close the same descriptor twice.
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
  // Cutting at the last slash first keeps a dot in a folder name from counting: "/x.csv/bill" has
  // no extension. A trailing dot, as in "bill.", gives an empty extension rather than none, and
  // read_table_file refuses that as WrongKind.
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

SheetResult<std::vector<std::uint8_t>> open_table_file(std::string_view path) {
  // stat and open need a terminated string, which a string_view does not promise.
  const std::string path_text(path);
  struct stat info {};
  // Only a regular file: opening a pipe or a device would wait or never end.
  if (::stat(path_text.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::unexpected(SheetError::of(SheetErrorKind::CantOpen));
  }
  if (info.st_size == 0) return std::unexpected(SheetError::of(SheetErrorKind::Empty));
  if (static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) {
    return std::unexpected(SheetError::too_large(static_cast<std::uint64_t>(info.st_size)));
  }
  // The path may name something else by now. O_NONBLOCK keeps the open from waiting if it has
  // become a pipe, and the fstat below then refuses anything but a regular file.
  Fd fd(::open(path_text.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat opened {};
  if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
    return std::unexpected(SheetError::of(SheetErrorKind::CantRead));
  }
  // At most one byte past the limit: the file may have grown since it was measured.
  std::vector<std::uint8_t> bytes(kMaxFileBytes + 1);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // A read may return fewer bytes than asked, so the loop goes on until end of file or a full
    // buffer. A read interrupted by a signal is retried.
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(SheetError::of(SheetErrorKind::CantRead));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > kMaxFileBytes) {
    const auto size = static_cast<std::uint64_t>(opened.st_size);
    // Reading stops at 12,582,913 bytes, so the size from fstat is reported when it is larger. If
    // the file grew after fstat, the count actually read is the better figure.
    return std::unexpected(SheetError::too_large(size > filled ? size : filled));
  }
  // The file can have been emptied after stat saw a size above zero.
  if (filled == 0) return std::unexpected(SheetError::of(SheetErrorKind::Empty));
  bytes.resize(filled);
  // The buffer was allocated for the full limit; without this a small file could keep about 12 MB
  // reserved.
  bytes.shrink_to_fit();
  return bytes;
}

SheetResult<SheetTable> read_table_file(std::string_view path, std::span<const std::uint8_t> bytes,
                                        const std::optional<std::string>& sheet) {
  const auto extension = extension_of(path);
  if (!extension) return std::unexpected(SheetError::of(SheetErrorKind::WrongKind));
  if (*extension == "csv" || *extension == "txt") {
    SheetTable table;
    // The bytes are viewed as characters in place, not copied. The sheet argument plays no part
    // for text.
    RV_ASSIGN(table.rows, read_text_rows(std::string_view(
                              reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    return table;
  }
  if (*extension == "xls" || *extension == "xlsx" || *extension == "xlsm" ||
      *extension == "xlsb" || *extension == "ods") {
    return read_workbook(bytes, sheet);
  }
  return std::unexpected(SheetError::of(SheetErrorKind::WrongKind));
}

}  // namespace rv::sheets
