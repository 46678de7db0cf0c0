#pragma once
// What xlsx and xlsb share: the package relationships that lead from the package to the
// workbook and from the workbook to its sheets, shared strings and styles; and the pool that
// holds the shared strings compactly.
#include <cstdint>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/workbook.hpp"
#include "sheets/zip_archive.hpp"

namespace rv::sheets {

// Shared strings of one workbook, capped so a crafted table cannot exhaust memory.
inline constexpr std::size_t kMaxSharedStringBytes = 64 * 1024 * 1024;
inline constexpr std::size_t kMaxSharedStrings = 4 * 1024 * 1024;
// One cell's text: Excel holds at most 32,767 characters; anything far beyond is no sheet.
inline constexpr std::size_t kMaxCellTextBytes = 1024 * 1024;
// Cell formats of one workbook's styles.
inline constexpr std::size_t kMaxCellFormats = 1024 * 1024;

struct Relationship {
  std::string id;
  std::string type;    // the full type URI
  std::string target;  // resolved to a part path inside the package
};

// The relationships of `part` ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"); empty when
// the part has none or they can't be read.
std::vector<Relationship> read_relationships(ZipArchive& zip, std::string_view part);
// The first relationship whose type ends with "/" + `kind` ("officeDocument", "styles").
const Relationship* find_relationship(const std::vector<Relationship>& relationships,
                                      std::string_view kind);
// The package's main part ("xl/workbook.xml", "xl/workbook.bin"), from "_rels/.rels", else
// `fallback` when that part exists.
std::optional<std::string> main_workbook_part(ZipArchive& zip, std::string_view fallback);

class StringPool {
 public:
  // False when a cap would be passed.
  bool add(std::string_view text);
  std::size_t size() const { return ends_.size(); }
  // Empty text for an index out of range.
  std::string_view at(std::uint64_t index) const;

 private:
  std::string data_;
  std::vector<std::size_t> ends_;
};

// What an xlsx or xlsb workbook holds once its workbook part is read.
class OoxmlWorkbook : public Workbook {
 public:
  explicit OoxmlWorkbook(std::unique_ptr<ZipArchive> zip) : zip_(std::move(zip)) {}
  const std::vector<std::string>& sheet_names() const override { return names_; }

 protected:
  // Each sheet's part from its relationship id; "" where the id leads nowhere.
  void set_sheet_parts(const std::vector<std::string>& ids,
                       const std::vector<Relationship>& relationships);

  std::unique_ptr<ZipArchive> zip_;
  std::vector<std::string> names_;
  std::vector<std::string> parts_;
  std::vector<bool> date_formats_;  // by cell format index
  StringPool strings_;
  bool date1904_ = false;
};

// Opens the zip, finds its main part (`fallback` when the package names none) and loads a
// Book from it when `binary` matches whether the part ends in ".bin"; none otherwise.
template <class Book>
std::unique_ptr<Workbook> open_ooxml_workbook(std::span<const std::uint8_t> bytes,
                                              std::string_view fallback, bool binary) {
  auto zip = ZipArchive::open(bytes);
  if (!zip) return nullptr;
  const auto part = main_workbook_part(*zip, fallback);
  if (!part || part->ends_with(".bin") != binary) return nullptr;
  auto book = std::make_unique<Book>(std::move(zip));
  if (!book->load(*part)) return nullptr;
  return book;
}

}  // namespace rv::sheets
