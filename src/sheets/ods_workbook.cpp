// ods: OpenDocument spreadsheets, content.xml streamed through expat. Row and column repeats
// are applied arithmetically: repeated empty cells and rows cost nothing, repeated values only
// what the grid's caps allow.
#include <charconv>
#include <algorithm>

#include "sheets/cell_text.hpp"
#include "sheets/ooxml_parts.hpp"
#include "sheets/workbook.hpp"
#include "sheets/xml_stream.hpp"

namespace rv::sheets {
namespace {

// Names are matched by namespace URI and not by prefix, because a document may bind any prefix to
// it.
constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kCalcExtNs = "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";
// Limits the spaces one element can add. Its count comes from the file, and the string is built
// before append checks the cell's size.
constexpr std::size_t kMaxSpaces = 1024;

// A missing, zero, malformed or overflowing count reads as 1, so an element always stands for
// itself at least. The whole value must be a number: "3x" gives 1.
std::uint64_t repeat_count(const char* value) {
  if (!value) return 1;
  std::uint64_t count = 0;
  const std::string_view text(value);
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (ec != std::errc{} || ptr != text.data() + text.size() || count == 0) return 1;
  return count;
}

// Walks content.xml. With no target it only collects the sheet names; with a target it reads
// that sheet into the grid and stops at its end.
class ContentHandler : public XmlHandler {
 public:
  // The grid is touched only while the target sheet is being read, so a run that collects names
  // may pass null. The handler does not own it.
  ContentHandler(std::optional<std::size_t> target, SheetGrid* grid)
      : target_(target), grid_(grid) {}
  // Set after construction, as the stream itself is built from the handler. It must be in place
  // before parsing, since the handler stops the parse through it.
  XmlStream* stream = nullptr;
  std::vector<std::string> names;
  // Lets read_sheet tell an empty sheet from an index that no sheet has.
  bool target_seen = false;

  void start(const XmlName& name, const XmlAttributes& attributes) override {
    if (name.ns == kOfficeNs && name.is("annotation")) {
      // A cell comment holds paragraphs of its own; while this count is above zero their text is
      // kept out of the cell.
      ++annotation_;
      return;
    }
    if (name.ns == kTableNs && name.is("table")) {
      // Only an outermost table is a sheet. A nested one raises the depth but adds no name and
      // does not reset the row.
      if (table_depth_++ == 0) {
        const char* table_name = attributes.find("name", kTableNs, false);
        names.push_back(table_name ? table_name : "");
        reading_ = target_ && names.size() - 1 == *target_;
        target_seen = target_seen || reading_;
        row_ = 0;
      }
      return;
    }
    if (!reading_ || table_depth_ != 1) {
      // Inside a nested table only text elements are followed: their text joins the outer cell,
      // and nested rows and cells leave the position in the sheet alone.
      if (reading_ && in_cell_) text_start(name, attributes);
      return;
    }
    if (name.ns == kTableNs && name.is("table-row")) {
      row_repeat_ = repeat_count(attributes.find("number-rows-repeated", kTableNs, false));
      column_ = 0;
      cells_.clear();
      row_has_text_ = false;
    } else if (name.ns == kTableNs && (name.is("table-cell") || name.is("covered-table-cell"))) {
      // Covered cells lie under a merged one but still take up columns, so they are handled like
      // the others.
      begin_cell(attributes);
    } else if (in_cell_) {
      text_start(name, attributes);
    }
  }

  void end(const XmlName& name) override {
    if (name.ns == kOfficeNs && name.is("annotation")) {
      if (annotation_ > 0) --annotation_;
      return;
    }
    if (name.ns == kTableNs && name.is("table")) {
      if (--table_depth_ == 0 && reading_) {
        reading_ = false;
        stream->stop(false);
      }
      return;
    }
    if (!reading_ || table_depth_ != 1) return;
    if (name.ns == kTableNs && (name.is("table-cell") || name.is("covered-table-cell"))) {
      end_cell();
    } else if (name.ns == kTableNs && name.is("table-row")) {
      end_row();
    } else if (name.ns == kTextNs && name.is("p")) {
      in_paragraph_ = false;
    }
  }

  void text(std::string_view data) override {
    if (in_paragraph_ && annotation_ == 0) append(data);
  }

 private:
  // Holds a cell until its row ends, because the whole row is written again for each repeat.
  struct PendingCell {
    std::uint32_t column;
    std::uint32_t count;
    std::string text;
  };

  // Leaves one of three states: a value taken from the attributes, a string cell whose text is
  // still to come from its paragraphs, or neither for an untyped cell, which only moves the column
  // on.
  void begin_cell(const XmlAttributes& attributes) {
    in_cell_ = true;
    cell_repeat_ = repeat_count(attributes.find("number-columns-repeated", kTableNs, false));
    cell_text_.clear();
    paragraphs_ = 0;
    cell_value_.reset();
    string_cell_ = false;
    const char* type = attributes.find("value-type", kOfficeNs, false);
    // LibreOffice marks error cells in its own namespace; their office type is a number.
    const char* extended = attributes.find("value-type", kCalcExtNs, false);
    if (extended && std::string_view(extended) == "error") {
      // An empty value is not the same as none: it shows no text but still counts towards the used
      // area.
      cell_value_ = std::string{};
      return;
    }
    if (!type) return;
    const std::string_view kind(type);
    const auto value = [&](std::string_view key) {
      const char* v = attributes.find(key, kOfficeNs, false);
      return std::string_view(v ? v : "");
    };
    if (kind == "float" || kind == "percentage" || kind == "currency") {
      const std::string_view digits = value("value");
      double number = 0;
      // The whole attribute must parse as a number, otherwise the cell has a value with empty
      // text.
      const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
      cell_value_ = ec == std::errc{} && ptr == digits.data() + digits.size()
                        ? number_cell_text(number)
                        : std::string{};
    } else if (kind == "date") {
      cell_value_ = iso_date_cell_text(value("date-value"));
    } else if (kind == "time") {
      cell_value_ = std::string(value("time-value"));
    } else if (kind == "boolean") {
      cell_value_ = bool_cell_text(value("boolean-value") == "true");
    } else if (kind == "string") {
      string_cell_ = true;
      if (const char* v = attributes.find("string-value", kOfficeNs, false)) {
        cell_value_ = text_cell_text(v);
        // The attribute wins over the paragraphs: with this off, append ignores their text.
        string_cell_ = false;
      }
    }
  }

  void text_start(const XmlName& name, const XmlAttributes& attributes) {
    if (name.ns != kTextNs || annotation_ > 0) return;
    if (name.is("p")) {
      // The break goes before the second and later paragraphs, so "a" and "b" give "a\nb" with no
      // trailing newline.
      if (paragraphs_++ > 0) append("\n");
      in_paragraph_ = true;
    } else if (name.is("s")) {
      std::size_t spaces = repeat_count(attributes.find("c", kTextNs, false));
      append(std::string(spaces < kMaxSpaces ? spaces : kMaxSpaces, ' '));
    } else if (name.is("tab")) {
      append("\t");
    } else if (name.is("line-break")) {
      append("\n");
    }
  }

  void append(std::string_view data) {
    if (!string_cell_) return;
    // Checked before growing, so the collected text never passes the limit.
    if (cell_text_.size() + data.size() > kMaxCellTextBytes) {
      grid_->stop(GridStop::TooLarge);
      stream->stop(false);
      return;
    }
    cell_text_.append(data);
  }

  void end_cell() {
    in_cell_ = false;
    in_paragraph_ = false;
    const std::uint64_t count = cell_repeat_;
    // Trimmed only here, once all paragraphs and spaces have been joined. A string cell without
    // text becomes an empty value.
    if (string_cell_) cell_value_ = text_cell_text(cell_text_);
    if (cell_value_) {
      if (std::uint64_t{column_} + count > UINT32_MAX) return too_large();
      const auto repeat = static_cast<std::uint32_t>(count);
      if (!cell_value_->empty()) {
        row_has_text_ = true;
        cells_.push_back({column_, repeat, std::move(*cell_value_)});
      } else {
        // Values without text only mark the used area: the first and last of a repeat do.
        cells_.push_back({column_, 1, {}});
        // An empty value at column 2 repeated 4 times marks columns 2 and 5.
        if (repeat > 1) cells_.push_back({column_ + repeat - 1, 1, {}});
      }
    }
    // Moves past the whole repeat even when nothing was stored, which keeps later cells in their
    // columns: from column 2, three repeats lead to column 5.
    column_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(column_ + count, UINT32_MAX));
  }

  void end_row() {
    const std::uint64_t repeat = row_repeat_;
    // A row without values writes nothing and only moves row_ on by its repeat.
    if (!cells_.empty()) {
      if (row_ + repeat - 1 >= UINT32_MAX) return too_large();
      // A row without text counts only for the used area: its first and last repeat do.
      const std::uint64_t copies = row_has_text_ ? repeat : (repeat > 1 ? 2 : 1);
      for (std::uint64_t i = 0; i < copies; ++i) {
        // With row_ 10 and a repeat of 5, a row with text goes to rows 10 to 14, one without text
        // only to 10 and 14.
        const std::uint64_t at = (row_has_text_ || i == 0) ? row_ + i : row_ + repeat - 1;
        const auto row = static_cast<std::uint32_t>(at);
        for (const PendingCell& cell : cells_) {
          const bool ok = cell.count == 1 ? grid_->add(row, cell.column, cell.text)
                                          : grid_->add_repeated(row, cell.column, cell.count, cell.text);
          // A refusal by the grid ends the whole parse, not just this row.
          if (!ok) return stream->stop(false);
        }
      }
    }
    row_ += repeat;
  }

  void too_large() {
    grid_->stop(GridStop::TooLarge);
    stream->stop(false);
  }

  std::optional<std::size_t> target_;
  SheetGrid* grid_;
  int table_depth_ = 0;
  int annotation_ = 0;
  bool reading_ = false;
  std::uint64_t row_ = 0, row_repeat_ = 1, cell_repeat_ = 1;
  std::uint32_t column_ = 0;
  std::vector<PendingCell> cells_;
  bool row_has_text_ = false;
  bool in_cell_ = false, in_paragraph_ = false, string_cell_ = false;
  std::optional<std::string> cell_value_;
  std::string cell_text_;
  int paragraphs_ = 0;
};

// Keeps the archive and the sheet names but no parsed content: load goes through content.xml once
// for the names, and each read_sheet parses it again from the start with a new handler.
class OdsWorkbook : public Workbook {
 public:
  explicit OdsWorkbook(std::unique_ptr<ZipArchive> zip) : zip_(std::move(zip)) {}

  bool load() {
    ContentHandler handler(std::nullopt, nullptr);
    XmlStream stream(handler);
    handler.stream = &stream;
    if (run(handler, stream) != ZipRead::Done) return false;
    names_ = std::move(handler.names);
    return true;
  }

  const std::vector<std::string>& sheet_names() const override { return names_; }

  SheetRead read_sheet(std::size_t index, SheetGrid& grid) override {
    ContentHandler handler(index, &grid);
    XmlStream stream(handler);
    handler.stream = &stream;
    const ZipRead read = run(handler, stream);
    if (read == ZipRead::TooLarge) return SheetRead::TooLarge;
    // Tested before the read result: when a limit stopped the sheet, the rows read so far stand
    // and the grid carries the reason.
    if (grid.stopped() != GridStop::None) return SheetRead::Done;
    if (read != ZipRead::Done || !handler.target_seen) return SheetRead::Unreadable;
    return SheetRead::Done;
  }

 private:
  ZipRead run(ContentHandler&, XmlStream& stream) {
    const ZipRead read =
        zip_->read("content.xml", [&](std::string_view chunk) { return stream.feed(chunk, false); });
    if (read != ZipRead::Done) return read;
    // The empty last chunk marks the end of the document, so content cut off in the middle counts
    // as damaged.
    stream.feed({}, true);
    return stream.failed() ? ZipRead::Damaged : ZipRead::Done;
  }

  std::unique_ptr<ZipArchive> zip_;
  std::vector<std::string> names_;
};

}  // namespace

std::unique_ptr<Workbook> open_ods_workbook(std::span<const std::uint8_t> bytes) {
  auto zip = ZipArchive::open(bytes);
  if (!zip) return nullptr;
  const auto mimetype = zip->read_small("mimetype", 256);
  // The mimetype entry decides whether this is a spreadsheet before any content is parsed;
  // templates are accepted as well.
  if (!mimetype || !(*mimetype == "application/vnd.oasis.opendocument.spreadsheet" ||
                     *mimetype == "application/vnd.oasis.opendocument.spreadsheet-template")) {
    return nullptr;
  }
  auto book = std::make_unique<OdsWorkbook>(std::move(zip));
  // The sheet names must be readable before a workbook is handed out, so a damaged content.xml
  // gives null here and not at the first read.
  if (!book->load()) return nullptr;
  return book;
}

}  // namespace rv::sheets
