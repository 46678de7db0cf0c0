// xlsb: the binary Excel workbook, a zip of record streams. Only the records that carry sheet
// names, the date system, number formats, shared strings and cell values are read; the rest
// are skipped by their length.
#include <bit>
#include <cstring>
#include <map>

#include "app/import/cell_text.hpp"
#include "app/import/ooxml_parts.hpp"
#include "app/import/workbook.hpp"

namespace rv::app {
namespace {

// Record types.
constexpr std::uint32_t kRowHeader = 0;
// The cell kinds that carry a value open alike, with a column and a style of four bytes each. The
// Fmla kinds are formula cells with their stored result, so no formula is evaluated.
constexpr std::uint32_t kCellBlank = 1, kCellRk = 2, kCellError = 3, kCellBool = 4, kCellReal = 5;
constexpr std::uint32_t kCellSt = 6, kCellIsst = 7, kFmlaString = 8, kFmlaNum = 9;
constexpr std::uint32_t kFmlaBool = 10, kFmlaError = 11, kCellRString = 62;
constexpr std::uint32_t kSstItem = 19, kFmt = 44, kXf = 47;
constexpr std::uint32_t kEndSheetData = 146, kWbProp = 153, kBundleSh = 156;
constexpr std::uint32_t kBeginCellXfs = 617, kEndCellXfs = 618;

// A record is held whole before it is handed on, so this bounds the buffer. The four size bytes
// could otherwise state up to 268,435,455.
constexpr std::size_t kMaxRecordBytes = 16 * 1024 * 1024;

// Little-endian reads within one record's data.
class RecordData {
 public:
  // Holds only a view, so it mustn't outlive the record's bytes. The reads continue from one
  // shared position, which never passes the end; that keeps the subtractions below from wrapping.
  explicit RecordData(std::string_view data) : data_(data) {}
  bool u8(std::uint8_t& out) { return take(&out, 1); }
  bool u16(std::uint16_t& out) { return take_le(out, 2); }
  bool u32(std::uint32_t& out) { return take_le(out, 4); }
  bool f64(double& out) {
    std::uint64_t bits = 0;
    if (!take_le(bits, 8)) return false;
    out = std::bit_cast<double>(bits);
    return true;
  }
  // XLWideString: a character count, then UTF-16LE; none for the null form when allowed.
  bool wide_string(std::string& out, bool nullable = false) {
    std::uint32_t count = 0;
    if (!u32(count)) return false;
    out.clear();
    // Tested before the length check, which would refuse the null form's count as too long.
    if (nullable && count == 0xFFFFFFFF) return true;
    // Halving what is left, rather than doubling the count, keeps the comparison clear of 32-bit
    // overflow.
    if (count > (data_.size() - pos_) / 2) return false;
    const std::string_view units = data_.substr(pos_, std::size_t{count} * 2);
    pos_ += std::size_t{count} * 2;
    utf16_to_utf8(units, out);
    return true;
  }
  bool skip(std::size_t n) {
    if (data_.size() - pos_ < n) return false;
    pos_ += n;
    return true;
  }

 private:
  bool take(void* out, std::size_t n) {
    if (data_.size() - pos_ < n) return false;
    std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  // Puts the value together byte by byte, so it doesn't depend on the machine's byte order: 39 05
  // gives 0x39 + (0x05 << 8) = 1337. A failed read leaves the position where it was.
  template <class T>
  bool take_le(T& out, std::size_t n) {
    if (data_.size() - pos_ < n) return false;
    out = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // The cast to T comes before the shift, as the last byte of a 64-bit value moves by 56 bits.
      out |= static_cast<T>(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
    }
    pos_ += n;
    return true;
  }
  static void utf16_to_utf8(std::string_view units, std::string& out) {
    const auto unit = [&](std::size_t i) {
      return static_cast<char32_t>(static_cast<unsigned char>(units[2 * i]) |
                                   (static_cast<unsigned char>(units[2 * i + 1]) << 8));
    };
    const std::size_t n = units.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
      char32_t c = unit(i);
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        // The second unit is used up as well, hence the extra step.
        c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;  // a lone surrogate
      }
      // The lead byte tells the length, and each byte after it carries six bits: ₹, 0x20B9,
      // becomes E2 82 B9.
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
    }
  }

  std::string_view data_;
  std::size_t pos_ = 0;
};

// What a record's handler wants next. Stop ends the reading early but in good order; Fail means
// the data is broken.
enum class Step : std::uint8_t { Go, Stop, Fail };

// Splits a part's bytes, as they are inflated, into records and hands each to `on_record`.
class RecordSplitter {
 public:
  explicit RecordSplitter(std::function<Step(std::uint32_t, std::string_view)> on_record)
      : on_record_(std::move(on_record)) {}
  // Chunks may end anywhere, even inside a record's header. offset_ moves only past whole records,
  // so an unfinished one stays in the buffer and is parsed from its start again with the next
  // chunk.
  Step feed(std::string_view chunk) {
    buffer_.append(chunk);
    while (true) {
      std::size_t pos = offset_;
      std::uint32_t type = 0, size = 0;
      if (!varint(pos, 2, type) || !varint(pos, 4, size)) break;
      // Checked before waiting for the data, so an oversized record is refused from its header and
      // never gathered.
      if (size > kMaxRecordBytes) return last_ = Step::Fail;
      if (buffer_.size() - pos < size) break;
      // The view points into buffer_, which the next chunk may move, so a handler must copy
      // whatever it keeps.
      const Step step = on_record_(type, std::string_view(buffer_).substr(pos, size));
      offset_ = pos + size;
      if (step != Step::Go) return last_ = step;
    }
    // Handled bytes are dropped only once they fill more than half the buffer, so the tail isn't
    // moved for every record: with 60 of 100 bytes done, 40 are moved.
    if (offset_ > buffer_.size() / 2) {
      buffer_.erase(0, offset_);
      offset_ = 0;
    }
    return Step::Go;
  }
  Step last() const { return last_; }

 private:
  // Seven bits a byte, low first; the high bit says another byte follows. False when the
  // buffer ends first (or the number is longer than allowed, which fails the record after).
  bool varint(std::size_t& pos, int max_bytes, std::uint32_t& out) {
    out = 0;
    for (int i = 0; i < max_bytes; ++i) {
      if (pos >= buffer_.size()) return false;
      const auto byte = static_cast<unsigned char>(buffer_[pos++]);
      // Example: 9C 01 gives 0x1C + (1 << 7) = 156, a sheet's record in the workbook part.
      out |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
      if (!(byte & 0x80)) return true;
    }
    return true;
  }

  std::function<Step(std::uint32_t, std::string_view)> on_record_;
  std::string buffer_;
  std::size_t offset_ = 0;
  Step last_ = Step::Go;
};

// Reads one whole part through the splitter.
ZipRead read_records(ZipArchive& zip, std::string_view part,
                     std::function<Step(std::uint32_t, std::string_view)> on_record) {
  RecordSplitter splitter(std::move(on_record));
  // The archive's callback knows only go on or stop, so Stop and Fail look alike to it; last()
  // tells them apart afterwards.
  const ZipRead read =
      zip.read(part, [&](std::string_view chunk) { return splitter.feed(chunk) == Step::Go; });
  if (read != ZipRead::Done) return read;
  if (splitter.last() == Step::Fail) return ZipRead::Damaged;
  return ZipRead::Done;
}

// Bit 0 asks for a division by 100 and bit 1 marks an integer in the upper 30 bits, shifted down
// with its sign: 5103 is 1275 with both bits set, so 12.75. Without bit 1 the upper 30 bits are
// the top of a double whose other bits are zero: 0x40290000 is 12.5.
double rk_number(std::uint32_t rk) {
  double value = 0;
  if (rk & 2) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    value = std::bit_cast<double>(static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32);
  }
  return (rk & 1) ? value / 100.0 : value;
}

// load gathers what cells refer to: sheet names and parts, the date system, date formats and
// shared strings. read_sheet relies on all of it, so load has to succeed first.
class XlsbWorkbook : public OoxmlWorkbook {
 public:
  using OoxmlWorkbook::OoxmlWorkbook;

  bool load(const std::string& part) {
    std::vector<std::string> ids;
    const ZipRead book = read_records(*zip_, part, [&](std::uint32_t type, std::string_view data) {
      RecordData record(data);
      if (type == kWbProp) {
        std::uint32_t flags = 0;
        if (!record.u32(flags)) return Step::Fail;
        date1904_ = flags & 1;
      } else if (type == kBundleSh) {
        std::string id, name;
        // Eight bytes stand before the relationship id. The id may be null, the name may not.
        if (!record.skip(8) || !record.wide_string(id, true) || !record.wide_string(name)) {
          return Step::Fail;
        }
        // Id and name are added together, so the same index means the same sheet in both lists.
        ids.push_back(std::move(id));
        names_.push_back(std::move(name));
      }
      return Step::Go;
    });
    if (book != ZipRead::Done) return false;
    const auto relationships = read_relationships(*zip_, part);
    set_sheet_parts(ids, relationships);
    if (const Relationship* styles = find_relationship(relationships, "styles")) {
      // Only styles past the format limit fail the workbook. If they are missing or damaged it
      // still opens, and cells whose style wasn't read show serial numbers instead of dates.
      if (read_styles(styles->target) == ZipRead::TooLarge) return false;
    }
    if (const Relationship* shared = find_relationship(relationships, "sharedStrings")) {
      const ZipRead read =
          read_records(*zip_, shared->target, [&](std::uint32_t type, std::string_view data) {
            if (type != kSstItem) return Step::Go;
            RecordData record(data);
            std::uint8_t flags = 0;
            std::string text;
            if (!record.u8(flags) || !record.wide_string(text)) return Step::Fail;
            return strings_.add(text) ? Step::Go : Step::Fail;
          });
      // A workbook may do without shared strings, but a list broken off midway fails it, since
      // cells refer to the strings by index.
      if (read != ZipRead::Done && read != ZipRead::Missing) return false;
    }
    return true;
  }

  SheetRead read_sheet(std::size_t index, SheetGrid& grid) override {
    if (index >= parts_.size() || parts_[index].empty()) return SheetRead::Unreadable;
    // Cells don't name their row; they belong to the last row header seen.
    std::uint32_t row = 0;
    const ZipRead read =
        read_records(*zip_, parts_[index], [&](std::uint32_t type, std::string_view data) {
          if (type == kRowHeader) {
            RecordData record(data);
            return record.u32(row) ? Step::Go : Step::Fail;
          }
          // Nothing after the cell data is needed, so the rest of the part isn't read.
          if (type == kEndSheetData) return Step::Stop;
          return cell(type, data, row, grid);
        });
    if (read == ZipRead::TooLarge) return SheetRead::TooLarge;
    // When the grid has had enough, the sheet still counts as done; the reason stays with the grid
    // for the caller to ask.
    if (grid.stopped() != GridStop::None) return SheetRead::Done;
    return read == ZipRead::Done ? SheetRead::Done : SheetRead::Unreadable;
  }

 private:
  Step cell(std::uint32_t type, std::string_view data, std::uint32_t row, SheetGrid& grid) {
    // Sorted out first, because only the kinds listed are known to open with a column and a style.
    switch (type) {
      case kCellRk: case kCellError: case kCellBool: case kCellReal: case kCellSt:
      case kCellIsst: case kFmlaString: case kFmlaNum: case kFmlaBool: case kFmlaError:
      case kCellRString:
        break;
      default:
        return Step::Go;  // blanks and every other record
    }
    RecordData record(data);
    std::uint32_t column = 0, style = 0;
    if (!record.u32(column) || !record.u32(style)) return Step::Fail;
    // The style index is the low 24 bits; the top byte belongs to something else and would spoil
    // the lookup.
    style &= 0xFFFFFF;
    // A style beyond the formats read counts as no date, so its number is shown as it is.
    const bool is_date = style < date_formats_.size() && date_formats_[style];
    std::string text;
    switch (type) {
      case kCellRk: {
        std::uint32_t rk = 0;
        if (!record.u32(rk)) return Step::Fail;
        const double number = rk_number(rk);
        text = is_date ? serial_date_cell_text(number, date1904_) : number_cell_text(number);
        break;
      }
      case kCellReal: case kFmlaNum: {
        double number = 0;
        if (!record.f64(number)) return Step::Fail;
        text = is_date ? serial_date_cell_text(number, date1904_) : number_cell_text(number);
        break;
      }
      case kCellBool: case kFmlaBool: {
        std::uint8_t value = 0;
        if (!record.u8(value)) return Step::Fail;
        text = bool_cell_text(value != 0);
        break;
      }
      case kCellError: case kFmlaError:
        break;  // an error value reads as an empty cell
      case kCellIsst: {
        std::uint32_t index = 0;
        if (!record.u32(index)) return Step::Fail;
        text = text_cell_text(strings_.at(index));
        break;
      }
      case kCellRString: {
        // The flags are read only to get past them, and whatever follows the text is left unread.
        std::uint8_t flags = 0;
        std::string raw;
        if (!record.u8(flags) || !record.wide_string(raw)) return Step::Fail;
        text = text_cell_text(raw);
        break;
      }
      default: {  // kCellSt, kFmlaString
        std::string raw;
        if (!record.wide_string(raw)) return Step::Fail;
        text = text_cell_text(raw);
        break;
      }
    }
    // An error value arrives here with an empty text. A false from the grid ends the sheet early
    // without making it damaged.
    return grid.add(row, column, std::move(text)) ? Step::Go : Step::Stop;
  }

  ZipRead read_styles(const std::string& part) {
    // Number formats the workbook defines itself, by id, with whether each shows a date. They have
    // to be read before the cell formats that look them up.
    std::map<std::uint32_t, bool> custom;
    bool in_cell_xfs = false;
    bool too_many = false;
    const ZipRead read = read_records(*zip_, part, [&](std::uint32_t type, std::string_view data) {
      RecordData record(data);
      if (type == kFmt) {
        std::uint16_t id = 0;
        std::string code;
        if (!record.u16(id) || !record.wide_string(code)) return Step::Fail;
        custom[id] = is_date_format_code(code);
      } else if (type == kBeginCellXfs) {
        in_cell_xfs = true;
      } else if (type == kEndCellXfs) {
        in_cell_xfs = false;
      } else if (type == kXf && in_cell_xfs) {
        std::uint16_t parent = 0, format = 0;
        if (!record.u16(parent) || !record.u16(format)) return Step::Fail;
        if (date_formats_.size() >= kMaxCellFormats) {
          // A plain Fail would come back as Damaged, which load puts up with; this flag turns it
          // into TooLarge, which load refuses.
          too_many = true;
          return Step::Fail;
        }
        const auto found = custom.find(format);
        // The workbook's own definition goes before the built-in meaning of an id. Formats without
        // a date are added too, so that a position in the list equals the style index in a cell.
        date_formats_.push_back(found != custom.end() ? found->second
                                                      : is_builtin_date_format(format));
      }
      return Step::Go;
    });
    return too_many ? ZipRead::TooLarge : read;
  }

};

}  // namespace

// What sets xlsb apart from the other zipped workbook is given here: the binary workbook part and
// the class that reads its records.
std::unique_ptr<Workbook> open_xlsb_workbook(std::span<const std::uint8_t> bytes) {
  return open_ooxml_workbook<XlsbWorkbook>(bytes, "xl/workbook.bin", true);
}

}  // namespace rv::app
