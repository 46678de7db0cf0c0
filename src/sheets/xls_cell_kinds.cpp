/*
 * Pulls the workbook stream out of an OLE compound file and walks its BIFF records to list, sheet
 * by sheet, the cells whose stored value is a boolean or an error. CompoundFile::load must succeed
 * before stream is called, since it builds the FAT and the directory that stream follows.
 * scan_xls_cell_kinds then reads the workbook globals, where a BOUNDSHEET record gives a name and
 * the offset at which scan_sheet starts a second walk over the same stream. Each sheet's list is
 * sorted by packed row and column, which XlsCellKinds::find needs for its binary search.
 */
#include "sheets/xls_cell_kinds.hpp"

#include <algorithm>
#include <string_view>

namespace rv::sheets {
namespace {

// The format reserves the values from 0xFFFFFFFC up, so the tests against kEndOfChain - 2 let
// through only numbers that can name a real sector.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::size_t kMaxFlaggedCells = 4 * 1024 * 1024;

// There is no bounds check here: the caller must know that pos + 1 is inside the span, and pos + 3
// for u32_at.
std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t pos) {
  return static_cast<std::uint16_t>(b[pos] | (b[pos + 1] << 8));
}
std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t pos) {
  return static_cast<std::uint32_t>(b[pos]) | (static_cast<std::uint32_t>(b[pos + 1]) << 8) |
         (static_cast<std::uint32_t>(b[pos + 2]) << 16) |
         (static_cast<std::uint32_t>(b[pos + 3]) << 24);
}

// The parts of an OLE compound file needed to pull one stream out.
class CompoundFile {
 public:
  // Only a view is kept, so the bytes must outlive this object.
  explicit CompoundFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool load() {
    // The sector list in the header ends at 0x4C + 4 * 109 = 512, so this one test covers the
    // fixed header reads below.
    if (bytes_.size() < 512) return false;
    const std::uint16_t shift = u16_at(bytes_, 0x1E);
    if (shift != 9 && shift != 12) return false;
    sector_size_ = std::size_t{1} << shift;
    mini_cutoff_ = u32_at(bytes_, 0x38);
    // The FAT: its sectors are listed in the header, then in the DIFAT chain.
    std::vector<std::uint32_t> fat_sectors;
    for (std::size_t i = 0; i < 109; ++i) {
      const std::uint32_t sector = u32_at(bytes_, 0x4C + 4 * i);
      if (sector < kEndOfChain - 2) fat_sectors.push_back(sector);
    }
    std::uint32_t difat = u32_at(bytes_, 0x44);
    // The guard ends a chain that loops. The last four bytes of a DIFAT sector link to the next
    // one: a 512-byte sector holds 127 entries, then the link at offset 508.
    for (std::size_t guard = 0; difat < kEndOfChain - 2 && guard < sector_count(); ++guard) {
      const auto sector = sector_bytes(difat);
      if (sector.empty()) return false;
      const std::size_t per = sector_size_ / 4 - 1;
      for (std::size_t i = 0; i < per; ++i) {
        const std::uint32_t entry = u32_at(sector, 4 * i);
        if (entry < kEndOfChain - 2) fat_sectors.push_back(entry);
      }
      difat = u32_at(sector, 4 * per);
    }
    // The listed order must be kept, because an entry's position in fat_ is the sector number it
    // describes. With 512-byte sectors the second FAT sector covers sectors 128 to 255.
    for (const std::uint32_t fat_sector : fat_sectors) {
      const auto sector = sector_bytes(fat_sector);
      if (sector.empty()) return false;
      for (std::size_t i = 0; i < sector_size_ / 4; ++i) fat_.push_back(u32_at(sector, 4 * i));
    }
    directory_ = chain(u32_at(bytes_, 0x30), SIZE_MAX);
    if (directory_.empty()) return false;
    // An empty result is no failure here, as a file without small streams needs no mini FAT;
    // mini_stream refuses a non-empty stream that can't be followed.
    mini_fat_raw_ = chain(u32_at(bytes_, 0x3C), SIZE_MAX);
    return true;
  }

  // The first stream entry whose name is one of `names` (case-insensitive ASCII).
  std::optional<std::vector<std::uint8_t>> stream(std::initializer_list<std::string_view> names) {
    for (std::size_t at = 0; at + 128 <= directory_.size(); at += 128) {
      const std::span<const std::uint8_t> entry(directory_.data() + at, 128);
      if (entry[0x42] != 2) continue;  // not a stream
      const std::size_t name_bytes = std::min<std::size_t>(u16_at(entry, 0x40), 64);
      std::string name;
      // The stored length is in bytes and counts the closing null, so the loop stops one unit
      // early: "Workbook" is stored as 18 bytes, i runs from 0 to 14 and 8 letters come out.
      for (std::size_t i = 0; i + 3 < name_bytes; i += 2) {
        const char c = static_cast<char>(entry[i]);
        name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
      }
      if (std::find(names.begin(), names.end(), name) == names.end()) continue;
      const std::uint32_t start = u32_at(entry, 0x74);
      const std::size_t size = u32_at(entry, 0x78);
      // Streams below the cutoff are numbered in mini sectors, so following `start` through the
      // ordinary FAT would fetch unrelated data.
      if (size < mini_cutoff_) return mini_stream(start, size);
      auto data = chain(start, size);
      if (data.size() < size) return std::nullopt;
      return data;
    }
    return std::nullopt;
  }

 private:
  std::size_t sector_count() const { return bytes_.size() / sector_size_; }

  std::span<const std::uint8_t> sector_bytes(std::uint32_t sector) const {
    // The header fills the slot before sector 0, hence the + 1: with 512-byte sectors, sector 3
    // starts at byte 2048.
    const std::size_t begin = (std::size_t{sector} + 1) * sector_size_;
    if (begin + sector_size_ > bytes_.size()) return {};
    return bytes_.subspan(begin, sector_size_);
  }

  // The bytes of a FAT chain, cut at `size`; empty when the chain is broken or loops.
  std::vector<std::uint8_t> chain(std::uint32_t sector, std::size_t size) const {
    std::vector<std::uint8_t> out;
    for (std::size_t guard = 0; sector != kEndOfChain && out.size() < size; ++guard) {
      if (guard > sector_count() || sector >= fat_.size()) return {};
      const auto bytes = sector_bytes(sector);
      if (bytes.empty()) return {};
      out.insert(out.end(), bytes.begin(), bytes.end());
      sector = fat_[sector];
    }
    if (out.size() > size) out.resize(size);
    return out;
  }

  // The root entry, first in the directory, locates the ordinary stream that holds the mini
  // sectors; it is read on the first call and kept.
  std::optional<std::vector<std::uint8_t>> mini_stream(std::uint32_t sector, std::size_t size) {
    if (!mini_loaded_) {
      mini_loaded_ = true;
      if (directory_.size() < 128) return std::nullopt;
      const std::span<const std::uint8_t> root(directory_.data(), 128);
      mini_data_ = chain(u32_at(root, 0x74), u32_at(root, 0x78));
    }
    constexpr std::size_t kMini = 64;
    std::vector<std::uint8_t> out;
    const std::size_t mini_fat_entries = mini_fat_raw_.size() / 4;
    for (std::size_t guard = 0; sector != kEndOfChain && out.size() < size; ++guard) {
      if (guard > mini_fat_entries || sector >= mini_fat_entries) return std::nullopt;
      // Mini sectors count from byte 0, with no header slot. A 100-byte stream takes two of them,
      // 128 bytes, and the resize below drops the last 28.
      const std::size_t begin = std::size_t{sector} * kMini;
      if (begin + kMini > mini_data_.size()) return std::nullopt;
      out.insert(out.end(), mini_data_.begin() + static_cast<std::ptrdiff_t>(begin),
                 mini_data_.begin() + static_cast<std::ptrdiff_t>(begin + kMini));
      sector = u32_at(mini_fat_raw_, 4 * std::size_t{sector});
    }
    if (out.size() < size) return std::nullopt;
    out.resize(size);
    return out;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t sector_size_ = 512;
  std::size_t mini_cutoff_ = 4096;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint8_t> directory_;
  std::vector<std::uint8_t> mini_fat_raw_;
  std::vector<std::uint8_t> mini_data_;
  bool mini_loaded_ = false;
};

// A sheet name of BOUNDSHEET: BIFF8's short Unicode string, or BIFF5's byte string.
std::string sheet_name(std::span<const std::uint8_t> data, std::size_t pos, bool biff8) {
  if (pos >= data.size()) return {};
  const std::size_t count = data[pos];
  std::string name;
  if (!biff8) {
    for (std::size_t i = 0; i < count && pos + 1 + i < data.size(); ++i) {
      name.push_back(static_cast<char>(data[pos + 1 + i]));
    }
    return name;
  }
  if (pos + 1 >= data.size()) return {};
  const bool wide = data[pos + 1] & 1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = pos + 2 + (wide ? 2 * i : i);
    // A name cut off by the end of the record keeps the characters read so far.
    if (at + (wide ? 1 : 0) >= data.size()) break;
    const char32_t c = wide ? static_cast<char32_t>(u16_at(data, at)) : data[at];
    if (c < 0x80) {
      name.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      name.push_back(static_cast<char>(0xC0 | (c >> 6)));
      name.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      // Three bytes from 0x800 up: 0x20AC becomes E2 82 AC.
      name.push_back(static_cast<char>(0xE0 | (c >> 12)));
      name.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      name.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return name;
}

// The flagged cells of the sheet substream that starts at `offset`.
std::optional<XlsCellKinds> scan_sheet(std::span<const std::uint8_t> stream, std::size_t offset) {
  XlsCellKinds kinds;
  int depth = 0;
  for (std::size_t pos = offset; pos + 4 <= stream.size();) {
    const std::uint16_t type = u16_at(stream, pos);
    const std::size_t length = u16_at(stream, pos + 2);
    // A record that runs past the stream voids the whole sheet, so a partial list is not returned.
    if (pos + 4 + length > stream.size()) return std::nullopt;
    const auto data = stream.subspan(pos + 4, length);
    pos += 4 + length;
    if (type == 0x0809 || type == 0x0009 || type == 0x0209 || type == 0x0409) {
      ++depth;  // BOF, charts inside a sheet included
    } else if (type == 0x000A) {
      // The sheet's own BOF makes the depth 1 and a chart's makes it 2, so a chart's EOF only
      // returns to 1 and the sheet's own EOF ends the scan.
      if (--depth <= 0) break;
    } else if (depth == 1 && (type == 0x0205 || type == 0x0006) && length >= 8) {
      // The row takes the high half, so keys sort row by row: row 2, column 3 gives 0x00020003.
      const std::uint32_t key = (std::uint32_t{u16_at(data, 0)} << 16) | u16_at(data, 2);
      if (type == 0x0205) {  // BOOLERR: the value, then whether it is an error
        kinds.cells.emplace_back(key, data[7] ? "" : (data[6] ? "true" : "false"));
      } else if (length >= 14 && u16_at(data, 12) == 0xFFFF) {  // a formula's special result
        // Without the 0xFFFF mark the eight result bytes are a plain number, which is left to
        // FreeXL. With it, data[6] gives the kind of result and data[8] the boolean.
        if (data[6] == 1) kinds.cells.emplace_back(key, data[8] ? "true" : "false");
        if (data[6] == 2) kinds.cells.emplace_back(key, "");
      }
      if (kinds.cells.size() > kMaxFlaggedCells) return std::nullopt;
    }
  }
  // Stability keeps records for the same cell in stream order, which lets find pick the last one.
  std::stable_sort(kinds.cells.begin(), kinds.cells.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return kinds;
}

}  // namespace

const std::string* XlsCellKinds::find(std::uint32_t row, std::uint16_t column) const {
  // A larger row would lose its high bits in the shift: row 65536 would look like row 0.
  if (row > 0xFFFF) return nullptr;
  const std::uint32_t key = (row << 16) | column;
  auto it = std::upper_bound(cells.begin(), cells.end(), key,
                             [](std::uint32_t k, const auto& cell) { return k < cell.first; });
  // upper_bound lands just past the last equal key, so the match, if there is one, is the element
  // before it; the begin test also covers an empty list.
  if (it == cells.begin() || std::prev(it)->first != key) return nullptr;
  return &std::prev(it)->second;  // the last record for a cell wins
}

std::optional<std::map<std::string, XlsCellKinds>> scan_xls_cell_kinds(
    std::span<const std::uint8_t> bytes) {
  CompoundFile file(bytes);
  if (!file.load()) return std::nullopt;
  // The names must be given in lower case, since stream lowers only the name stored in the entry.
  auto stream = file.stream({"workbook", "book"});
  if (!stream) return std::nullopt;
  const std::span<const std::uint8_t> biff(*stream);
  std::map<std::string, XlsCellKinds> sheets;
  bool biff8 = true;
  for (std::size_t pos = 0; pos + 4 <= biff.size();) {
    const std::uint16_t type = u16_at(biff, pos);
    const std::size_t length = u16_at(biff, pos + 2);
    if (pos + 4 + length > biff.size()) return std::nullopt;
    const auto data = biff.subspan(pos + 4, length);
    pos += 4 + length;
    if (type == 0x0809 && length >= 2) {
      // The BOF opens the globals, so the version is settled before a BOUNDSHEET name has to be
      // decoded.
      biff8 = u16_at(data, 0) == 0x0600;
    } else if (type == 0x0085 && length >= 7) {  // BOUNDSHEET
      const std::string name = sheet_name(data, 6, biff8);
      // A sheet whose scan fails is left out of the map, and the others are still returned.
      if (auto kinds = scan_sheet(biff, u32_at(data, 0))) sheets[name] = std::move(*kinds);
    } else if (type == 0x000A) {
      break;  // the end of the workbook globals
    }
  }
  return sheets;
}

}  // namespace rv::sheets
