#pragma once
// A zip container held in memory (xlsx, xlsm, xlsb, ods), read entry by entry in chunks so a
// part is never inflated whole. Inflated bytes are capped per entry and per archive, so a
// decompression bomb is refused rather than read: an entry whose stated size is over the cap
// at once, one that lies about its size when the cap is reached.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct zip;

namespace rv::sheets {

inline constexpr std::uint64_t kMaxInflatedEntryBytes = 256ull * 1024 * 1024;
inline constexpr std::uint64_t kMaxInflatedArchiveBytes = 512ull * 1024 * 1024;

enum class ZipRead : std::uint8_t {
  Done,      // read to its end, or stopped by the consumer
  Missing,   // no such entry
  Damaged,   // unreadable, encrypted or corrupt
  TooLarge,  // a cap was reached
};

class ZipArchive {
 public:
  // None when the bytes are not a zip archive. The bytes must outlive the archive.
  static std::unique_ptr<ZipArchive> open(std::span<const std::uint8_t> bytes);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Entry names as stored ("xl/workbook.xml"); a leading "/" is ignored, and a name that is
  // not found exactly is looked up again ignoring case.
  bool has(std::string_view name) const;
  // Feeds the inflated bytes to `consume` in order; `consume` answers false to stop early.
  ZipRead read(std::string_view name, const std::function<bool(std::string_view)>& consume);
  // A small part whole (relationships, the workbook list), at most `max_bytes`.
  std::optional<std::string> read_small(std::string_view name, std::size_t max_bytes);

 private:
  explicit ZipArchive(struct zip* archive) : zip_(archive) {}
  std::optional<std::uint64_t> locate(std::string_view name) const;

  struct zip* zip_;
  std::uint64_t inflated_ = 0;
};

// A relationship target resolved against the folder of the part that names it
// ("worksheets/sheet1.xml" from "xl/workbook.xml" is "xl/worksheets/sheet1.xml"; "/xl/a.xml"
// is "xl/a.xml"; ".." steps up).
std::string resolve_part_path(std::string_view from_part, std::string_view target);

}  // namespace rv::sheets
