/*
 * Builds complete workbook files in memory and returns them as bytes, so a fixture reaches disk
 * only if the test writes it there. The xlsx, ods and xlsb builders assemble named parts as
 * strings and pass them to one zip helper, which goes through a temporary folder and throws on
 * failure. Sheet contents for those three are inserted exactly as the caller gives them, while
 * names and shared strings are escaped or encoded here. The xls builder takes typed cells instead
 * and lays out records, string table and container sectors itself. Both binary formats share the
 * same little-endian encoders, but frame their records differently.
 */
#pragma once
// For tests and benchmarks only: small writers of the workbook formats the import reads, so
// every fixture is made by the test that uses it. xlsx cells come as SpreadsheetML text (or
// from libxlsxwriter in the tests that want a real writer's output); xlsb as its binary
// records; ods as its content.xml; xls as BIFF8 records in a one-stream OLE container.
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "temp_dir.hpp"

namespace rv::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators copy raw bytes without skipping whitespace. A file that cannot be
  // opened gives an empty result, not an exception.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes as_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A zip of the named entries, deflated, in the order given.
inline Bytes make_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  // The folder lives until the function returns, after the archive has been read back into memory.
  TempDir dir;
  const auto path = dir.path() / "archive.zip";
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open failed");
  for (const auto& [name, data] : entries) {
    // The final 0 leaves the buffer with the caller, and libzip keeps only the pointer. The loop
    // therefore binds entries by reference: a copy made per iteration would be gone before
    // zip_close reads it.
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      throw std::runtime_error("zip_file_add failed");
    }
  }
  // libzip compresses and writes the entries here, so the file can be read back only after a
  // successful close.
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
  return read_bytes(path);
}

// ---- xlsx from SpreadsheetML text ----------------------------------------------------------

struct XlsxSheet {
  std::string name;
  // Inserted without escaping, so the caller writes valid XML and escapes cell text itself.
  std::string sheet_data;  // the inside of <sheetData>
};

struct XlsxParts {
  std::vector<XlsxSheet> sheets;
  // Escaped on writing and never merged, so a cell's shared string index is the zero-based
  // position in this list, duplicates included.
  std::vector<std::string> shared_strings;  // plain texts
  // When empty, both the part and its relationship are left out.
  std::string styles;                       // the whole styles.xml, or empty for none
  bool date1904 = false;
};

// Covers element text and double-quoted attributes. Apostrophes stay as they are, so the result
// does not suit a single-quoted attribute.
inline std::string xml_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// A styles.xml whose cell formats are, in order: General, built-in 14 (a date), the custom
// format `custom` (id 164) and built-in 2 (0.00).
inline std::string xlsx_styles(std::string_view custom = "dd/mm/yyyy") {
  // A cell's s attribute counts only the cellXfs entries, so s="1" is the built-in date and s="3"
  // is 0.00. The single xf in cellStyleXfs is outside that count; a reader that included it would
  // shift each index by one and take s="0" for a date.
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                     R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                     R"(<numFmts count="1"><numFmt numFmtId="164" formatCode=")") +
         xml_escape(custom) +
         R"("/></numFmts><cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>)"
         R"(<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/>)"
         R"(<xf numFmtId="2"/></cellXfs></styleSheet>)";
}

// The workbook and its relationships grow together while the sheets are written, so those two
// parts are added last, once their text is complete. Sheets keep the order of the list.
inline Bytes make_xlsx(const XlsxParts& parts) {
  constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::vector<std::pair<std::string, std::string>> entries;
  entries.emplace_back("[Content_Types].xml",
                       R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)");
  entries.emplace_back("_rels/.rels",
                       std::string(R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                                   R"(<Relationship Id="rId1" Type=")") + kRel +
                           R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
  std::string workbook = std::string(R"(<?xml version="1.0"?><workbook xmlns=")") + kMain +
                         R"(" xmlns:r=")" + kRel + R"(">)";
  if (parts.date1904) workbook += R"(<workbookPr date1904="1"/>)";
  workbook += "<sheets>";
  std::string rels = R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (std::size_t i = 0; i < parts.sheets.size(); ++i) {
    // One number ties the three places together: the first sheet gets sheetId 1, relationship rId1
    // and the part worksheets/sheet1.xml. The target is relative to xl/, so it lacks that prefix,
    // which the zip entry name must have.
    const std::string n = std::to_string(i + 1);
    workbook += "<sheet name=\"" + xml_escape(parts.sheets[i].name) + "\" sheetId=\"" + n +
                "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel +
            "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    entries.emplace_back("xl/worksheets/sheet" + n + ".xml",
                         std::string(R"(<?xml version="1.0"?><worksheet xmlns=")") + kMain +
                             R"("><sheetData>)" + parts.sheets[i].sheet_data +
                             "</sheetData></worksheet>");
  }
  workbook += "</sheets></workbook>";
  if (!parts.shared_strings.empty()) {
    // The ids rIdS and rIdT end in letters, so they cannot collide with the numbered sheet ids.
    rels += std::string("<Relationship Id=\"rIdS\" Type=\"") + kRel +
            "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    std::string sst = std::string(R"(<?xml version="1.0"?><sst xmlns=")") + kMain + "\">";
    // The xml:space attribute keeps leading and trailing blanks, which matter to tests of text
    // trimming or exact text.
    for (const auto& s : parts.shared_strings) sst += "<si><t xml:space=\"preserve\">" + xml_escape(s) + "</t></si>";
    entries.emplace_back("xl/sharedStrings.xml", sst + "</sst>");
  }
  if (!parts.styles.empty()) {
    rels += std::string("<Relationship Id=\"rIdT\" Type=\"") + kRel +
            "/styles\" Target=\"styles.xml\"/>";
    entries.emplace_back("xl/styles.xml", parts.styles);
  }
  rels += "</Relationships>";
  entries.emplace_back("xl/workbook.xml", workbook);
  entries.emplace_back("xl/_rels/workbook.xml.rels", rels);
  return make_zip(entries);
}

// ---- ods from table XML ----------------------------------------------------------------------

struct OdsSheet {
  std::string name;
  // Inserted without escaping. It may use the office, table, text and calcext prefixes, which
  // make_ods declares on the root element.
  std::string rows;  // the inside of <table:table>
};

inline Bytes make_ods(const std::vector<OdsSheet>& sheets) {
  std::string content =
      R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content )"
      R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
      R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
      R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
      R"(xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" )"
      R"(office:version="1.2"><office:body><office:spreadsheet>)";
  for (const auto& sheet : sheets) {
    content += "<table:table table:name=\"" + xml_escape(sheet.name) + "\">" + sheet.rows +
               "</table:table>";
  }
  content += "</office:spreadsheet></office:body></office:document-content>";
  return make_zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                   {"content.xml", content}});
}

// ---- xlsb records ----------------------------------------------------------------------------

class BinaryRecords {
 public:
  // Appends one record: type, body length, then the body, with type and length in the
  // variable-length form of varint. An empty body still writes a length byte of 0. Returning the
  // object lets calls be chained.
  BinaryRecords& record(std::uint32_t type, const std::string& data) {
    varint(type, 2);
    varint(static_cast<std::uint32_t>(data.size()), 4);
    bytes_ += data;
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

  static std::string u8(std::uint8_t v) { return std::string(1, static_cast<char>(v)); }
  static std::string u16(std::uint16_t v) { return le(v, 2); }
  static std::string u32(std::uint32_t v) { return le(v, 4); }
  // Copies the bit pattern of the double and does not convert its value, so the number is stored
  // exactly.
  static std::string f64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return le(bits, 8);
  }
  // XLWideString of ASCII text.
  static std::string wide(std::string_view text) {
    // The length counts characters, not bytes: "ab" becomes 02 00 00 00 61 00 62 00. Each char is
    // widened with a zero byte, which is correct for ASCII only.
    std::string out = u32(static_cast<std::uint32_t>(text.size()));
    for (char c : text) out += std::string{c, '\0'};
    return out;
  }
  // The cell header: column, then the style index (24 bits) and no flags.
  static std::string cell(std::uint32_t column, std::uint32_t style = 0) {
    return u32(column) + u32(style & 0xFFFFFF);
  }

 private:
  // Writes seven bits per byte, lowest first, with the high bit set while more follow: 156 becomes
  // 9C 01. The loop tests at its end so that 0 still produces one byte.
  void varint(std::uint32_t value, int) {
    do {
      std::uint8_t byte = value & 0x7F;
      value >>= 7;
      if (value) byte |= 0x80;
      bytes_.push_back(static_cast<char>(byte));
    } while (value);
  }
  // Emits the low byte first by shifting, so the output does not depend on the byte order of the
  // machine: 0x0809 becomes 09 08. The count n must not exceed the size of T.
  template <class T>
  static std::string le(T v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
  }
  std::string bytes_;
};

struct XlsbSheet {
  std::string name;
  std::string records;  // the records between BrtBeginSheetData and BrtEndSheetData
};

// Cell formats: General, built-in 14 (a date).
inline Bytes make_xlsb(const std::vector<XlsbSheet>& sheets,
                       const std::vector<std::string>& shared_strings, bool date1904 = false) {
  using R = BinaryRecords;
  constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::vector<std::pair<std::string, std::string>> entries;
  entries.emplace_back("_rels/.rels",
                       std::string(R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                                   R"(<Relationship Id="rId1" Type=")") + kRel +
                           R"(/officeDocument" Target="xl/workbook.bin"/></Relationships>)");
  R workbook;
  workbook.record(131, "");  // BrtBeginBook
  workbook.record(153, R::u32(date1904 ? 1 : 0));
  std::string rels = R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    // The relationship id written here must equal the one put into rels below, since that is how a
    // reader gets from the sheet's name to its part.
    workbook.record(156, R::u32(0) + R::u32(static_cast<std::uint32_t>(i + 1)) +
                             R::wide("rId" + n) + R::wide(sheets[i].name));
    rels += std::string("<Relationship Id=\"rId") + n + "\" Type=\"" + kRel +
            "/worksheet\" Target=\"worksheets/sheet" + n + ".bin\"/>";
    R sheet;
    sheet.record(129, "").record(145, "");  // BrtBeginSheet, BrtBeginSheetData
    // The caller's records must already be framed by BinaryRecords::record; they are placed
    // between the begin and end records unchanged.
    std::string body = sheet.bytes() + sheets[i].records;
    R tail;
    tail.record(146, "").record(130, "");  // BrtEndSheetData, BrtEndSheet
    entries.emplace_back("xl/worksheets/sheet" + n + ".bin", body + tail.bytes());
  }
  workbook.record(132, "");  // BrtEndBook
  R styles;
  // The order here defines the style index taken by BinaryRecords::cell: 0 is General and 1 is the
  // date format.
  styles.record(617, "")  // BrtBeginCellXFs
      .record(47, R::u16(0) + R::u16(0) + std::string(12, '\0'))
      .record(47, R::u16(0) + R::u16(14) + std::string(12, '\0'))
      .record(618, "");
  R sst;
  // One record per text in list order, without merging, so the index a cell uses is the position
  // in shared_strings.
  for (const auto& s : shared_strings) sst.record(19, R::u8(0) + R::wide(s));
  // Unlike in make_xlsx, the string and style parts are always present, even when there are no
  // shared strings.
  rels += std::string("<Relationship Id=\"rIdS\" Type=\"") + kRel +
          "/sharedStrings\" Target=\"sharedStrings.bin\"/><Relationship Id=\"rIdT\" Type=\"" +
          kRel + "/styles\" Target=\"styles.bin\"/></Relationships>";
  entries.emplace_back("xl/workbook.bin", workbook.bytes());
  entries.emplace_back("xl/_rels/workbook.bin.rels", rels);
  entries.emplace_back("xl/styles.bin", styles.bytes());
  entries.emplace_back("xl/sharedStrings.bin", sst.bytes());
  return make_zip(entries);
}

// ---- xls: BIFF8 in an OLE compound file -----------------------------------------------------

// An error value of an xls cell by its code (0x2A is #N/A).
struct XlsError {
  std::uint8_t code = 0x2A;
};

// One cell of an xls sheet: a number, a text (through the shared string table), a boolean or
// an error. Formats: 0 General, 1 the built-in date format 14.
struct XlsCell {
  // Row and column both count from zero.
  std::uint16_t row = 0;
  std::uint16_t column = 0;
  std::variant<double, std::string, bool, XlsError> value;
  // Added to 15 in make_xls to skip the style formats written first, so only 0 and 1 have a
  // matching entry.
  std::uint16_t format = 0;
};

struct XlsSheet {
  std::string name;
  std::vector<XlsCell> cells;
};

// Works in dependency order: sheet streams first, which fill the string table and fix the sizes;
// then the workbook globals, which need both; then the container around the joined stream. Throws
// when the stream needs more than 126 sectors of 512 bytes, that is 64512 bytes.
inline Bytes make_xls(const std::vector<XlsSheet>& sheets, bool date1904 = false) {
  using R = BinaryRecords;
  // BIFF framing uses a fixed two-byte type and two-byte length, not the varints of xlsb. Bodies
  // are never split into continuation records, so each one, the string table included, must stay
  // within the 8224 bytes BIFF8 allows.
  const auto rec = [](std::uint16_t type, const std::string& data) {
    return R::u16(type) + R::u16(static_cast<std::uint16_t>(data.size())) + data;
  };
  const auto bof = [&](std::uint16_t kind) {
    return rec(0x0809, R::u16(0x0600) + R::u16(kind) + R::u16(0x0DBB) + R::u16(0x07CC) +
                           R::u32(0) + R::u32(6));
  };
  std::vector<std::string> strings;
  // Returns the index of a text, adding it on first use: "a", "b", "a" gives 0, 1, 0. The search
  // is linear, which suits small fixtures.
  const auto string_index = [&](const std::string& s) {
    for (std::size_t i = 0; i < strings.size(); ++i) {
      if (strings[i] == s) return static_cast<std::uint32_t>(i);
    }
    strings.push_back(s);
    return static_cast<std::uint32_t>(strings.size() - 1);
  };
  // Sheet streams first, to know the string table and their sizes.
  std::vector<std::string> sheet_streams;
  for (const auto& sheet : sheets) {
    std::uint16_t rows = 0, columns = 0;
    for (const auto& c : sheet.cells) {
      // The dimensions record holds one past the last used row and column, so a last row of 4
      // gives 5. A sheet without cells keeps 0.
      rows = std::max<std::uint16_t>(rows, static_cast<std::uint16_t>(c.row + 1));
      columns = std::max<std::uint16_t>(columns, static_cast<std::uint16_t>(c.column + 1));
    }
    std::string s = bof(0x0010);
    s += rec(0x0200, R::u32(0) + R::u32(rows) + R::u16(0) + R::u16(columns) + R::u16(0));
    for (const auto& c : sheet.cells) {
      const std::string at = R::u16(c.row) + R::u16(c.column) + R::u16(static_cast<std::uint16_t>(15 + c.format));
      if (const auto* number = std::get_if<double>(&c.value)) {
        s += rec(0x0203, at + R::f64(*number));
      } else if (const auto* text = std::get_if<std::string>(&c.value)) {
        s += rec(0x00FD, at + R::u32(string_index(*text)));
      } else if (const auto* flag = std::get_if<bool>(&c.value)) {
        s += rec(0x0205, at + R::u8(*flag ? 1 : 0) + R::u8(0));
      } else {
        // Booleans and errors share one record type; the last byte tells them apart, 0 for a
        // boolean and 1 for an error code.
        s += rec(0x0205, at + R::u8(std::get<XlsError>(c.value).code) + R::u8(1));
      }
    }
    s += rec(0x000A, "");
    sheet_streams.push_back(s);
  }
  const auto xf = [&](std::uint16_t format, bool style) {
    return rec(0x00E0, R::u16(0) + R::u16(format) + R::u16(style ? 0xFFF5 : 0x0001) +
                           std::string(14, '\0'));
  };
  const auto unicode8 = [](const std::string& text) {  // ShortXLUnicodeString, 8-bit chars
    // The length takes a single byte, so a sheet name can have at most 255 characters, each stored
    // as one byte.
    return R::u8(static_cast<std::uint8_t>(text.size())) + R::u8(0) + text;
  };
  std::string globals_head = bof(0x0005) + rec(0x0042, R::u16(0x04B0)) +
                             rec(0x0022, R::u16(date1904 ? 1 : 0));
  // Fifteen style formats occupy indexes 0 to 14, so the two cell formats after them become 15 and
  // 16, matching the 15 + c.format in the cells.
  for (int i = 0; i < 15; ++i) globals_head += xf(0, true);
  globals_head += xf(0, false) + xf(14, false);
  std::string sst = R::u32(static_cast<std::uint32_t>(strings.size())) +
                    R::u32(static_cast<std::uint32_t>(strings.size()));
  for (const auto& s : strings) sst += R::u16(static_cast<std::uint16_t>(s.size())) + R::u8(0) + s;
  std::string globals_tail = rec(0x00FC, sst) + rec(0x000A, "");
  std::size_t bound_size = 0;
  // Size of each sheet's bounds record: 4 for the header, 4 for the offset, 2 for the two zero
  // bytes, 2 for the name's length and flag, then the name. "Sheet1" takes 18. This must match the
  // record built below, or the sheet offsets will be wrong.
  for (const auto& sheet : sheets) bound_size += 4 + 4 + 2 + 2 + sheet.name.size();
  // Position of the first sheet's opening record, counted from the start of the stream. It is
  // known before the bounds records exist because their size does not depend on the offsets inside
  // them.
  std::size_t offset = globals_head.size() + bound_size + globals_tail.size();
  std::string bounds;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    bounds += rec(0x0085, R::u32(static_cast<std::uint32_t>(offset)) + R::u8(0) + R::u8(0) +
                              unicode8(sheets[i].name));
    offset += sheet_streams[i].size();
  }
  std::string stream = globals_head + bounds + globals_tail;
  // Must follow the same order as the bounds loop, which advanced the offset by each stream's
  // size.
  for (const auto& s : sheet_streams) stream += s;
  if (stream.size() < 4096) stream.resize(4096, '\0');  // kept out of the mini stream
  // Rounds up to whole sectors: 4096 bytes need 8, 4097 need 9.
  const std::size_t data_sectors = (stream.size() + 511) / 512;
  // The single allocation table sector holds 128 four-byte entries, and two of them go to the
  // table itself and the directory.
  if (data_sectors + 2 > 128) throw std::runtime_error("xls fixture too large");
  stream.resize(data_sectors * 512, '\0');

  // The header fills the first 512 bytes and is not numbered as a sector. After it come the
  // allocation table as sector 0, the directory as sector 1 and the workbook stream from sector 2;
  // the numbers written below rely on this layout.
  std::string header(512, '\0');
  // Overwrites bytes in place. The data must fit between pos and the end, or the string would grow
  // and shift whatever follows.
  const auto put = [](std::string& at, std::size_t pos, const std::string& data) {
    at.replace(pos, data.size(), data);
  };
  put(header, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  // The 9 and 6 are powers of two: sectors of 512 bytes and mini sectors of 64.
  put(header, 0x18, R::u16(0x003E) + R::u16(0x0003) + R::u16(0xFFFE) + R::u16(9) + R::u16(6));
  put(header, 0x2C, R::u32(1) + R::u32(1) + R::u32(0) + R::u32(4096) + R::u32(0xFFFFFFFE) +
                        R::u32(0) + R::u32(0xFFFFFFFE) + R::u32(0));
  put(header, 0x4C, R::u32(0));
  // Slot 0 names sector 0 as the allocation table; the other 108 are marked free. The last one
  // ends exactly at byte 512.
  for (int i = 1; i < 109; ++i) put(header, 0x4C + 4 * i, R::u32(0xFFFFFFFF));
  std::string fat;
  fat += R::u32(0xFFFFFFFD) + R::u32(0xFFFFFFFE);
  for (std::size_t i = 0; i < data_sectors; ++i) {
    // Entry 2 + i stands for data sector i and points to the next sector. With 8 data sectors,
    // entries 2 to 8 hold 3 to 9, and entry 9 ends the chain.
    fat += R::u32(i + 1 == data_sectors ? 0xFFFFFFFE : static_cast<std::uint32_t>(3 + i));
  }
  // Filling with FF bytes marks the remaining sectors as free.
  fat.resize(512, '\xFF');
  const auto entry = [&](std::string_view name, std::uint8_t type, std::uint32_t child,
                         std::uint32_t start, std::uint32_t size) {
    std::string e(128, '\0');
    std::string wide_name;
    for (char c : name) wide_name += std::string{c, '\0'};
    put(e, 0, wide_name);
    // The name length is in bytes and includes the two-byte terminator: "Workbook" gives 18.
    put(e, 0x40, R::u16(static_cast<std::uint16_t>(wide_name.size() + 2)));
    put(e, 0x42, R::u8(type) + R::u8(1) + R::u32(0xFFFFFFFF) + R::u32(0xFFFFFFFF) + R::u32(child));
    put(e, 0x74, R::u32(start) + R::u32(size) + R::u32(0));
    return e;
  };
  // The root's child is 1, the index of the Workbook entry that follows. With no mini stream, the
  // root has no start sector and size 0. The size given for Workbook includes the zero padding.
  std::string directory = entry("Root Entry", 5, 1, 0xFFFFFFFE, 0) +
                          entry("Workbook", 2, 0xFFFFFFFF, 2, static_cast<std::uint32_t>(stream.size()));
  std::string unused(128, '\0');
  // Sibling and child links are set to none, because a zero there would point to entry 0, the
  // root. Two such entries fill the 512-byte sector, which holds four entries of 128 bytes.
  put(unused, 0x44, R::u32(0xFFFFFFFF) + R::u32(0xFFFFFFFF) + R::u32(0xFFFFFFFF));
  directory += unused + unused;
  const std::string file = header + fat + directory + stream;
  return Bytes(file.begin(), file.end());
}

}  // namespace rv::testing
