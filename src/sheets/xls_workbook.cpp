// xls: the older binary workbook (BIFF in an OLE container), read by FreeXL. FreeXL opens a
// path only, so the bytes are handed over as an anonymous in-memory file; nothing is written
// to disk.
#include <freexl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "sheets/cell_text.hpp"
#include "sheets/workbook.hpp"
#include "sheets/xls_cell_kinds.hpp"

namespace rv::sheets {
namespace {

constexpr std::uint8_t kOleSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Owns the descriptor of the in-memory copy. The path is usable only while the object lives and
// ok() is true.
class MemoryFile {
 public:
  explicit MemoryFile(std::span<const std::uint8_t> bytes)
      : fd_(memfd_create("rivano-import", MFD_CLOEXEC)) {
    std::size_t written = 0;
    // write may take fewer bytes than asked, so the loop goes on from `written`. A result of 0
    // counts as a failure too, or the loop might never end; the descriptor is then closed and set
    // to -1, which ok() reports and the destructor skips.
    while (fd_ >= 0 && written < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
      if (n <= 0) {
        ::close(fd_);
        fd_ = -1;
        break;
      }
      written += static_cast<std::size_t>(n);
    }
  }
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  // Opening this path on Linux gives a new file description that starts at offset 0, although
  // writing has left fd_ at the end of the data.
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

// Owns the FreeXL handle from construction on, so the handle is closed even when load fails. load
// must succeed before the sheets are read, because it fills names_.
class XlsWorkbook : public Workbook {
 public:
  XlsWorkbook(const void* handle, std::optional<std::map<std::string, XlsCellKinds>> kinds)
      : handle_(handle), kinds_(std::move(kinds)) {}
  ~XlsWorkbook() override { freexl_close(handle_); }
  XlsWorkbook(const XlsWorkbook&) = delete;
  XlsWorkbook& operator=(const XlsWorkbook&) = delete;

  bool load() {
    unsigned int value = 0;
    // An obfuscated (password-protected) workbook can't be read.
    if (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &value) != FREEXL_OK ||
        value != FREEXL_BIFF_PLAIN) {
      return false;
    }
    if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &value) != FREEXL_OK) return false;
    // FreeXL takes the sheet index as an unsigned short, so the loop stops at 0xFFFF; index 65536
    // would wrap to sheet 0.
    for (unsigned int i = 0; i < value && i <= 0xFFFF; ++i) {
      const char* name = nullptr;
      if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name) != FREEXL_OK) {
        return false;
      }
      // A missing name still takes a place, because the position in names_ is the index passed
      // back to FreeXL in read_sheet.
      names_.emplace_back(name ? name : "");
    }
    return true;
  }

  const std::vector<std::string>& sheet_names() const override { return names_; }

  SheetRead read_sheet(std::size_t index, SheetGrid& grid) override {
    if (index >= names_.size()) return SheetRead::Unreadable;
    // The dimension and cell calls below work on the active sheet, so this selection has to come
    // first.
    if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) != FREEXL_OK) {
      return SheetRead::Unreadable;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle_, &rows, &columns) != FREEXL_OK) {
      return SheetRead::Unreadable;
    }
    // Stays null when the scan gave nothing for this sheet name, and the cells are then read just
    // as FreeXL reports them.
    const XlsCellKinds* kinds = nullptr;
    if (kinds_) {
      const auto found = kinds_->find(names_[index]);
      if (found != kinds_->end() && !found->second.cells.empty()) kinds = &found->second;
    }
    for (unsigned int row = 0; row < rows; ++row) {
      for (unsigned short column = 0; column < columns; ++column) {
        FreeXL_CellValue cell;
        if (freexl_get_cell_value(handle_, row, column, &cell) != FREEXL_OK) {
          return SheetRead::Unreadable;
        }
        // FreeXL reads TRUE, FALSE and error values as integers.
        if (const std::string* flagged = kinds ? kinds->find(row, column) : nullptr) {
          // This comes before the switch, which would turn the same cell into a number. An error
          // value is passed on as empty text.
          if (!grid.add(row, column, *flagged)) return SheetRead::Done;
          continue;
        }
        // A time of day reaches the grid with this empty text, while a cell without a value skips
        // the add altogether.
        std::string text;
        switch (cell.type) {
          case FREEXL_CELL_INT:
            text = integer_cell_text(cell.value.int_value);
            break;
          case FREEXL_CELL_DOUBLE:
            text = number_cell_text(cell.value.double_value);
            break;
          case FREEXL_CELL_TEXT: case FREEXL_CELL_SST_TEXT:
            text = text_cell_text(cell.value.text_value ? cell.value.text_value : "");
            break;
          case FREEXL_CELL_DATE: case FREEXL_CELL_DATETIME:
            text = iso_date_cell_text(cell.value.text_value ? cell.value.text_value : "");
            break;
          case FREEXL_CELL_TIME:
            break;  // a time of day alone has no date
          default:
            continue;  // no value
        }
        if (!grid.add(row, column, std::move(text))) return SheetRead::Done;
      }
    }
    return SheetRead::Done;
  }

 private:
  const void* handle_;
  std::optional<std::map<std::string, XlsCellKinds>> kinds_;
  std::vector<std::string> names_;
};

}  // namespace

std::unique_ptr<Workbook> open_xls_workbook(std::span<const std::uint8_t> bytes) {
  // The signature is tested before anything is copied, so a zip-based workbook costs only this
  // comparison before open_any moves on.
  if (bytes.size() < sizeof kOleSignature ||
      std::memcmp(bytes.data(), kOleSignature, sizeof kOleSignature) != 0) {
    return nullptr;
  }
  MemoryFile file(bytes);
  if (!file.ok()) return nullptr;
  const void* handle = nullptr;
  if (freexl_open(file.path().c_str(), &handle) != FREEXL_OK) {
    // FreeXL can hand back a handle even when opening fails, and it has to be released here
    // because no XlsWorkbook owns it yet.
    if (handle) freexl_close(handle);
    return nullptr;
  }
  // The scan works on the caller's bytes, not on the in-memory file. Its failure does not stop the
  // workbook from opening: the empty result is stored and read_sheet does without it.
  auto book = std::make_unique<XlsWorkbook>(handle, scan_xls_cell_kinds(bytes));
  if (!book->load()) return nullptr;
  return book;
}

}  // namespace rv::sheets
