// xlsx and xlsm: SpreadsheetML parts in a zip, every part streamed through expat.
#include <charconv>
#include <map>

#include "sheets/cell_text.hpp"
#include "sheets/ooxml_parts.hpp"
#include "sheets/workbook.hpp"
#include "sheets/xml_stream.hpp"

namespace rv::sheets {
namespace {

constexpr std::size_t kMaxWorkbookPartBytes = 16 * 1024 * 1024;

// XML booleans are written either way, and an absent attribute counts as false.
bool is_true(const char* value) {
  if (!value) return false;
  const std::string_view text(value);
  return text == "1" || text == "true";
}

// The whole text must be one decimal number: "", "-1", "12a" and a value beyond 64 bits all give
// none.
std::optional<std::uint64_t> read_unsigned(std::string_view text) {
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// "BC12" -> column 54, row 11 (both 0-based); either may be missing.
struct CellRef {
  std::optional<std::uint32_t> column;
  std::optional<std::uint32_t> row;
};
// Letters are digits from 1 to 26 in base 26, so "BC" is 2 * 26 + 3 = 55, less one for the 0-based
// 54. What follows the letters must be the row and nothing else; in "BC12x" the column is kept and
// the row is missing. SheetHandler fills a missing half from its running position.
CellRef parse_cell_ref(std::string_view ref) {
  CellRef out;
  std::size_t i = 0;
  std::uint64_t column = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 7) {
    column = column * 26 + static_cast<std::uint64_t>(ref[i] - 'A' + 1);
    ++i;
  }
  if (i > 0) out.column = static_cast<std::uint32_t>(column - 1);
  // Rows are written from 1, so "A0" has no row; without the lower limit the subtraction would
  // wrap.
  if (auto row = read_unsigned(ref.substr(i)); row && *row >= 1 && *row <= UINT32_MAX) {
    out.row = static_cast<std::uint32_t>(*row - 1);
  }
  return out;
}

// ---- workbook.xml --------------------------------------------------------------------------

struct SheetEntry {
  std::string name;
  std::string relationship;
};

// Collects the sheets in document order, which becomes the order of sheet_names().
class WorkbookHandler : public XmlHandler {
 public:
  std::vector<SheetEntry> sheets;
  bool date1904 = false;

  void start(const XmlName& name, const XmlAttributes& attributes) override {
    if (name.is("workbookPr")) {
      date1904 = is_true(attributes.find("date1904"));
    } else if (name.is("sheet")) {
      const char* sheet_name = attributes.find("name");
      const char* id = attributes.find("id");
      // A sheet lacking a name or id is still listed, so that names and relationship ids stay in
      // step when load splits them into two lists.
      sheets.push_back({sheet_name ? sheet_name : "", id ? id : ""});
    }
  }
  void end(const XmlName&) override {}
  void text(std::string_view) override {}
};

// ---- styles.xml: which cell formats show dates ---------------------------------------------

class StylesHandler : public XmlHandler {
 public:
  // The `s` attribute of a cell is an index into this list, so it needs one entry for each xf of
  // cellXfs, in order.
  std::vector<bool> date_formats;  // by cell format index
  bool too_many = false;

  void start(const XmlName& name, const XmlAttributes& attributes) override {
    if (name.is("numFmt")) {
      const char* id = attributes.find("numFmtId");
      const char* code = attributes.find("formatCode");
      if (id && code) {
        // Custom formats have to be known before the first cell format is judged; styles.xml puts
        // its numFmts ahead of cellXfs.
        if (auto number = read_unsigned(id)) custom_[*number] = is_date_format_code(code);
      }
    } else if (name.is("cellXfs")) {
      // The xf elements of cellStyleXfs are written the same way but are not what cells refer to;
      // counting them would shift the indexes.
      in_cell_xfs_ = true;
    } else if (name.is("xf") && in_cell_xfs_) {
      if (date_formats.size() >= kMaxCellFormats) {
        too_many = true;
        return;
      }
      const char* id = attributes.find("numFmtId");
      // A missing id means format 0. An id that can't be read gives a format that is no date, but
      // still takes its place in the list.
      const auto number = id ? read_unsigned(id) : std::optional<std::uint64_t>(0);
      bool is_date = false;
      if (number) {
        const auto custom = custom_.find(*number);
        // A custom entry wins over the built-in meaning of the same number. The limit is tested
        // before the cast, as 4294967310 would otherwise wrap to 14.
        is_date = custom != custom_.end()
                      ? custom->second
                      : *number <= UINT32_MAX && is_builtin_date_format(static_cast<std::uint32_t>(*number));
      }
      date_formats.push_back(is_date);
    }
  }
  void end(const XmlName& name) override {
    if (name.is("cellXfs")) in_cell_xfs_ = false;
  }
  void text(std::string_view) override {}

 private:
  std::map<std::uint64_t, bool> custom_;
  bool in_cell_xfs_ = false;
};

// ---- sharedStrings.xml ---------------------------------------------------------------------

class SharedStringsHandler : public XmlHandler {
 public:
  // The stream is taken as a reference to a pointer because XmlStream needs its handler first:
  // load creates this object, then the stream, and sets the pointer before any data is fed.
  SharedStringsHandler(StringPool& pool, XmlStream*& stream) : pool_(pool), stream_(stream) {}
  bool too_large = false;

  void start(const XmlName& name, const XmlAttributes&) override {
    if (name.is("si")) {
      in_item_ = true;
      text_.clear();
    } else if (name.is("rPh")) {
      // A counter, not a flag, so that text stays shut out until the outermost rPh has ended.
      ++phonetic_;  // reading aids for East Asian text, not the cell's text
    } else if (name.is("t") && in_item_ && phonetic_ == 0) {
      in_text_ = true;
    }
  }
  void end(const XmlName& name) override {
    if (name.is("t")) {
      in_text_ = false;
    } else if (name.is("rPh")) {
      if (phonetic_ > 0) --phonetic_;
    } else if (name.is("si")) {
      in_item_ = false;
      // Cells refer to strings by position, so an empty item is added too; leaving it out would
      // shift the ones after it. An item made of several t runs arrives here as one joined text.
      if (!pool_.add(text_)) fail();
    }
  }
  void text(std::string_view data) override {
    if (!in_text_) return;
    // Parser text can come in pieces, so the limit is applied to the sum, before the piece is
    // appended.
    if (text_.size() + data.size() > kMaxCellTextBytes) return fail();
    text_.append(data);
  }

 private:
  void fail() {
    too_large = true;
    stream_->stop(true);
  }
  StringPool& pool_;
  XmlStream*& stream_;
  std::string text_;
  bool in_item_ = false;
  bool in_text_ = false;
  int phonetic_ = 0;
};

// ---- a worksheet ----------------------------------------------------------------------------

class SheetHandler : public XmlHandler {
 public:
  SheetHandler(SheetGrid& grid, const StringPool& strings, const std::vector<bool>& date_formats,
               bool date1904)
      : grid_(grid), strings_(strings), date_formats_(date_formats), date1904_(date1904) {}
  // Must be set before the first feed, since the handler stops the stream through it without a
  // null test.
  XmlStream* stream = nullptr;
  bool damaged = false;

  void start(const XmlName& name, const XmlAttributes& attributes) override {
    const std::string_view local = name.local;
    if (local == "row") {
      const char* r = attributes.find("r");
      const auto number = r ? read_unsigned(r) : std::nullopt;
      // A row without a usable number follows the one before it: after r="5" (row_ 4), a row with
      // no r becomes row_ 5.
      row_ = number && *number >= 1 && *number <= UINT32_MAX ? static_cast<std::uint32_t>(*number - 1)
                                                             : next_row_;
      next_row_ = row_ + 1;
      next_column_ = 0;
    } else if (local == "c") {
      const char* r = attributes.find("r");
      const CellRef ref = r ? parse_cell_ref(r) : CellRef{};
      // The cell's own reference wins, for the row as well as the column. Without one the cell
      // goes to the right of the last: after "C5" (column 2) comes column 3.
      column_ = ref.column.value_or(next_column_);
      cell_row_ = ref.row.value_or(row_);
      next_column_ = column_ + 1;
      const char* t = attributes.find("t");
      // A cell with no type is a number, which finish_cell handles in its last branch.
      type_ = t ? t : "n";
      const char* s = attributes.find("s");
      const auto style = s ? read_unsigned(s) : std::nullopt;
      // A style index past the end of the list counts as no date, which also covers a workbook
      // whose styles were not loaded.
      is_date_ = style && *style < date_formats_.size() && date_formats_[*style];
      // The value state is reset for each cell, or a formatted blank would take over the value of
      // the cell before it.
      value_.clear();
      has_value_ = false;
    } else if (local == "v") {
      in_value_ = true;
      has_value_ = true;
    } else if (local == "is") {
      in_inline_ = true;
      has_value_ = true;
    } else if (local == "rPh") {
      ++phonetic_;
    } else if (local == "t" && in_inline_ && phonetic_ == 0) {
      // Opens only inside an inline string. A formula's f element never sets in_value_, so the
      // formula's source stays out of the value.
      in_value_ = true;
    }
  }

  void end(const XmlName& name) override {
    const std::string_view local = name.local;
    if (local == "v" || local == "t") {
      in_value_ = false;
    } else if (local == "is") {
      in_inline_ = false;
    } else if (local == "rPh") {
      if (phonetic_ > 0) --phonetic_;
    } else if (local == "c") {
      // The value may come in several pieces or runs, so it is converted only once the cell has
      // ended.
      finish_cell();
    } else if (local == "sheetData") {
      stream->stop(false);  // the rest of the part holds no cells
    }
  }

  void text(std::string_view data) override {
    if (!in_value_) return;
    if (value_.size() + data.size() > kMaxCellTextBytes) {
      // The limit is recorded in the grid, so read_workbook refuses the whole workbook and does
      // not just pass over this sheet.
      grid_.stop(GridStop::TooLarge);
      stream->stop(false);
      return;
    }
    value_.append(data);
  }

 private:
  void finish_cell() {
    if (!has_value_) return;  // a formatted blank
    std::string text;
    if (type_ == "s") {
      // A shared string cell holds an index into the pool, not text: a value of 7 means the eighth
      // si item.
      const auto index = read_unsigned(value_);
      if (!index) return refuse();
      text = text_cell_text(strings_.at(*index));
    } else if (type_ == "inlineStr" || type_ == "str") {
      text = text_cell_text(value_);
    } else if (type_ == "b") {
      text = bool_cell_text(value_ == "1" || value_ == "true");
    } else if (type_ == "e") {
      // An error value (#N/A, #DIV/0!) reads as an empty cell.
    } else if (type_ == "d") {
      text = iso_date_cell_text(value_);
    } else {
      double number = 0;
      const std::string_view digits = value_;
      // The number has to use up the whole value: "1.5" passes, while "1.5x" or an empty v makes
      // the sheet unreadable.
      const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
      if (ec != std::errc{} || ptr != digits.data() + digits.size()) return refuse();
      // The style matters only in this branch: a date format on a string or boolean cell changes
      // nothing.
      text = is_date_ ? serial_date_cell_text(number, date1904_) : number_cell_text(number);
    }
    // An error cell gets here with empty text, so it is added as an empty cell. When the grid
    // takes no more, parsing ends without marking the sheet as damaged.
    if (!grid_.add(cell_row_, column_, std::move(text))) stream->stop(false);
  }
  // Unlike a stop by the grid, this sets `damaged`, which read_sheet turns into Unreadable.
  void refuse() {
    damaged = true;
    stream->stop(true);
  }

  SheetGrid& grid_;
  const StringPool& strings_;
  const std::vector<bool>& date_formats_;
  const bool date1904_;
  std::uint32_t row_ = 0, next_row_ = 0, cell_row_ = 0, column_ = 0, next_column_ = 0;
  std::string type_;
  std::string value_;
  bool is_date_ = false, has_value_ = false, in_value_ = false, in_inline_ = false;
  int phonetic_ = 0;
};

// Streams one whole part through the stream's handler.
ZipRead stream_part(ZipArchive& zip, std::string_view part, XmlStream& stream) {
  // What feed returns goes back to the zip reader as the answer for each chunk, which ties the
  // unpacking to the parser.
  const ZipRead read =
      zip.read(part, [&](std::string_view chunk) { return stream.feed(chunk, false); });
  if (read != ZipRead::Done) return read;
  // The closing empty feed tells the parser that the input is over; without it a document cut off
  // halfway would not be noticed.
  stream.feed({}, true);
  return stream.failed() ? ZipRead::Damaged : ZipRead::Done;
}

// load must run before read_sheet: it fills the names, sheet parts, date formats and shared
// strings that turning a cell into text depends on.
class XlsxWorkbook : public OoxmlWorkbook {
 public:
  using OoxmlWorkbook::OoxmlWorkbook;

  // False when the workbook can't be read.
  bool load(const std::string& part) {
    WorkbookHandler workbook;
    {
      XmlStream stream(workbook);
      if (stream_part(*zip_, part, stream) != ZipRead::Done) return false;
    }
    date1904_ = workbook.date1904;
    const auto relationships = read_relationships(*zip_, part);
    std::vector<std::string> ids;
    for (const SheetEntry& sheet : workbook.sheets) {
      // The two lists grow together, so an index into sheet_names() also fits the sheet's part.
      names_.push_back(sheet.name);
      ids.push_back(sheet.relationship);
    }
    set_sheet_parts(ids, relationships);
    if (const Relationship* styles = find_relationship(relationships, "styles")) {
      StylesHandler handler;
      XmlStream stream(handler);
      const ZipRead read = stream_part(*zip_, styles->target, stream);
      if (read == ZipRead::TooLarge || handler.too_many) return false;
      // Formats are taken only from a part read whole. With a missing or damaged styles part the
      // list stays empty, no numeric cell is shown as a date and the workbook still opens; too
      // large a part is refused above.
      if (read == ZipRead::Done) date_formats_ = std::move(handler.date_formats);
    }
    if (const Relationship* shared = find_relationship(relationships, "sharedStrings")) {
      XmlStream* stream_ref = nullptr;
      SharedStringsHandler handler(strings_, stream_ref);
      XmlStream stream(handler);
      // Has to precede stream_part, because the handler stops the parser through this pointer.
      stream_ref = &stream;
      const ZipRead read = stream_part(*zip_, shared->target, stream);
      // A missing part is accepted, as a workbook without shared strings has no need of one. Other
      // failures refuse the workbook, because string cells would point into an incomplete pool.
      if (read != ZipRead::Done && read != ZipRead::Missing) return false;
    }
    return true;
  }

  SheetRead read_sheet(std::size_t index, SheetGrid& grid) override {
    // An empty part name marks a sheet with nothing to open; read_workbook can then go on to the
    // next one.
    if (index >= parts_.size() || parts_[index].empty()) return SheetRead::Unreadable;
    SheetHandler handler(grid, strings_, date_formats_, date1904_);
    XmlStream stream(handler);
    handler.stream = &stream;
    // stream_part is not used here because the grid's own stop has to be looked at between the end
    // of the feed and the test for a failed parse.
    const ZipRead read =
        zip_->read(parts_[index], [&](std::string_view chunk) { return stream.feed(chunk, false); });
    if (read == ZipRead::TooLarge) return SheetRead::TooLarge;
    if (read != ZipRead::Done) return SheetRead::Unreadable;
    stream.feed({}, true);
    // This test comes before the one for damage, so a sheet cut short by the grid reports Done and
    // the caller finds the reason in grid.stopped().
    if (grid.stopped() != GridStop::None) return SheetRead::Done;
    if (handler.damaged || stream.failed()) return SheetRead::Unreadable;
    return SheetRead::Done;
  }

};

}  // namespace

std::unique_ptr<Workbook> open_xlsx_workbook(std::span<const std::uint8_t> bytes) {
  return open_ooxml_workbook<XlsxWorkbook>(bytes, "xl/workbook.xml", false);
}

}  // namespace rv::sheets
