#pragma once
// Why a file could not be read into a SheetTable. The reader says what went wrong and with
// which file detail; the sentence the user reads is chosen by the caller.
#include <cstdint>
#include <expected>
#include <string>
#include <utility>

namespace rv::sheets {

enum class SheetErrorKind : std::uint8_t {
  CantOpen,            // missing, not a regular file, or its metadata unreadable
  Empty,               // 0 bytes
  TooLarge,            // above kMaxFileBytes; `number` is the size in bytes
  CantRead,            // reading the contents failed
  WrongKind,           // no extension, not UTF-8, or none of the seven
  BadRecord,           // a text record the reader refuses; `number` is the record, `text` why
  UnreadableWorkbook,  // no format fits, or damaged, protected or over a cap
  NoSuchSheet,         // `text` is the name asked for
  NoSheets,            // a workbook without sheets, none asked for
  SheetUnreadable,     // `text` is the chosen sheet's name
  TooManyRows,         // a row past kMaxRows
};

struct SheetError {
  SheetErrorKind kind = SheetErrorKind::UnreadableWorkbook;
  std::uint64_t number = 0;
  std::string text;

  static SheetError of(SheetErrorKind kind) { return {kind, 0, {}}; }
  static SheetError too_large(std::uint64_t size) { return {SheetErrorKind::TooLarge, size, {}}; }
  static SheetError bad_record(std::uint64_t record, std::string why) {
    return {SheetErrorKind::BadRecord, record, std::move(why)};
  }
  static SheetError no_such_sheet(std::string name) {
    return {SheetErrorKind::NoSuchSheet, 0, std::move(name)};
  }
  static SheetError sheet_unreadable(std::string name) {
    return {SheetErrorKind::SheetUnreadable, 0, std::move(name)};
  }

  bool operator==(const SheetError&) const = default;
};

template <class T>
using SheetResult = std::expected<T, SheetError>;

}  // namespace rv::sheets
