// The text half of read_table_file: decoding, the separator and RFC 4180 records with the
// program's own rules (records of any length, no header, a lone CR ends a line).
#include "domain/unicode.hpp"
#include "sheets/table_readers.hpp"

namespace rv::sheets {
namespace {

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

bool is_blank(std::string_view line) { return domain::trim_unicode(line).empty(); }

// The length of the line break at `pos` (LF, CR LF or a lone CR), 0 when there is none.
std::size_t line_break_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  if (text[pos] == '\n') return 1;
  if (text[pos] != '\r') return 0;
  return pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
}

class RecordReader {
 public:
  RecordReader(std::string_view text, char separator) : text_(text), separator_(separator) {}

  // Appends the rows; stops at the row limit or an unclosed quote.
  SheetResult<std::vector<SheetRow>> read() {
    std::vector<SheetRow> rows;
    std::uint32_t records = 0;
    while (pos_ < text_.size()) {
      if (const std::size_t blank = line_break_at(text_, pos_)) {
        pos_ += blank;  // a blank line is no record
        ++line_;
        continue;
      }
      ++records;
      const std::uint32_t first_line = line_;
      std::vector<std::string> cells;
      bool any = false;
      while (true) {
        auto field = read_field();
        if (!field) {
          return std::unexpected(
              SheetError::bad_record(records, "a quoted field has no closing quote"));
        }
        std::string cell(domain::trim_unicode(*field));
        any = any || !cell.empty();
        cells.push_back(std::move(cell));
        if (pos_ < text_.size() && text_[pos_] == separator_) {
          ++pos_;
          continue;
        }
        break;
      }
      if (const std::size_t end = line_break_at(text_, pos_)) {
        pos_ += end;
        ++line_;
      }
      if (!any) continue;
      if (rows.size() == kMaxRows)
        return std::unexpected(SheetError::of(SheetErrorKind::TooManyRows));
      rows.push_back({first_line, std::move(cells)});
    }
    return rows;
  }

 private:
  // One field, up to (not past) the separator, the line break or the end; none for a quoted
  // field that never closes.
  std::optional<std::string> read_field() {
    std::string field;
    if (pos_ < text_.size() && text_[pos_] == '"') {
      ++pos_;
      while (true) {
        if (pos_ >= text_.size()) return std::nullopt;
        const char c = text_[pos_];
        if (c == '"') {
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
            field.push_back('"');
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        if (const std::size_t inner = line_break_at(text_, pos_)) {
          field.append(text_.substr(pos_, inner));
          pos_ += inner;
          ++line_;
          continue;
        }
        field.push_back(c);
        ++pos_;
      }
    }
    // Unquoted text, or what follows a closing quote, is data up to the separator.
    while (pos_ < text_.size() && text_[pos_] != separator_ && !line_break_at(text_, pos_)) {
      field.push_back(text_[pos_]);
      ++pos_;
    }
    return field;
  }

  std::string_view text_;
  char separator_;
  std::size_t pos_ = 0;
  std::uint32_t line_ = 1;
};

}  // namespace

namespace {

struct SeparatorCounts {
  std::size_t commas = 0, semicolons = 0, tabs = 0, bars = 0;
  bool any() const { return commas + semicolons + tabs + bars > 0; }
};

SeparatorCounts count_separators(std::string_view line) {
  SeparatorCounts n;
  for (const char c : line) {
    n.commas += c == ',';
    n.semicolons += c == ';';
    n.tabs += c == '\t';
    n.bars += c == '|';
  }
  return n;
}

// As far down as the header may be found: a title line or two above the table ("STOCK
// STATEMENT AS ON …") holds no separator and must not make the table one column.
constexpr std::size_t kSeparatorSearchLines = 30;

}  // namespace

char choose_separator(std::string_view text) {
  SeparatorCounts n;
  std::size_t looked_at = 0;
  for (std::size_t pos = 0; pos < text.size() && looked_at < kSeparatorSearchLines;) {
    std::size_t end = pos;
    while (end < text.size() && !line_break_at(text, end)) ++end;
    const std::string_view line = text.substr(pos, end - pos);
    if (!is_blank(line)) {
      ++looked_at;
      n = count_separators(line);
      if (n.any()) break;
    }
    pos = end + line_break_at(text, end);
  }
  // Each later candidate wins a tie, so a line with none of the four gives "|".
  char pick = n.commas > n.semicolons ? ',' : ';';
  std::size_t count = pick == ',' ? n.commas : n.semicolons;
  if (!(count > n.tabs)) pick = '\t', count = n.tabs;
  if (!(count > n.bars)) pick = '|';
  return pick;
}

SheetResult<std::vector<SheetRow>> read_text_rows(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::string decoded;
  std::string_view text = bytes;
  if (!domain::is_valid_utf8(bytes)) {
    decoded = latin1_to_utf8(bytes);
    text = decoded;
  }
  return RecordReader(text, choose_separator(text)).read();
}

}  // namespace rv::sheets
