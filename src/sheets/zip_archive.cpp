/*
 * Opens a zip from caller-owned memory through libzip and streams its entries out under size caps.
 * Names go through `locate`, and `read` does the inflating and counting; `read_small` is a `read`
 * whose consumer collects the chunks. `inflated_` adds up over the archive's life, so reading the
 * same entry twice counts twice. `resolve_part_path` stands apart and only works on text.
 */
#include "sheets/zip_archive.hpp"

#include <zip.h>

#include <vector>

namespace rv::sheets {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

std::unique_ptr<ZipArchive> ZipArchive::open(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer, which stays the caller's.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    zip_error_fini(&error);
    return nullptr;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!archive) {
    // A successful open takes over the source; after a failed one it still belongs to this
    // function.
    zip_source_free(source);
    return nullptr;
  }
  return std::unique_ptr<ZipArchive>(new ZipArchive(archive));
}

ZipArchive::~ZipArchive() {
  // Closes the archive without trying to write anything back.
  zip_discard(zip_);
}

std::optional<std::uint64_t> ZipArchive::locate(std::string_view name) const {
  while (name.starts_with('/')) name.remove_prefix(1);
  const std::string text(name);
  // The exact name goes first, so entries that differ only in case stay distinct. The string copy
  // supplies the terminating zero that libzip needs.
  zip_int64_t index = zip_name_locate(zip_, text.c_str(), 0);
  if (index < 0) index = zip_name_locate(zip_, text.c_str(), ZIP_FL_NOCASE);
  if (index < 0) return std::nullopt;
  return static_cast<std::uint64_t>(index);
}

bool ZipArchive::has(std::string_view name) const {
  return locate(name).has_value();
}

ZipRead ZipArchive::read(std::string_view name,
                         const std::function<bool(std::string_view)>& consume) {
  const auto index = locate(name);
  if (!index) return ZipRead::Missing;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(zip_, *index, 0, &stat) != 0) return ZipRead::Damaged;
  // Refuses by the stated size before anything is inflated. The size means something only when its
  // valid bit is set, hence the running counts below.
  if ((stat.valid & ZIP_STAT_SIZE) && stat.size > kMaxInflatedEntryBytes) return ZipRead::TooLarge;
  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip_, *index, 0));
  if (!file) return ZipRead::Damaged;
  std::vector<char> buffer(kChunk);
  std::uint64_t entry_bytes = 0;
  while (true) {
    const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
    // Damage can show up late, after earlier chunks have reached the consumer, so its results
    // count only on Done.
    if (got < 0) return ZipRead::Damaged;
    if (got == 0) return ZipRead::Done;
    entry_bytes += static_cast<std::uint64_t>(got);
    inflated_ += static_cast<std::uint64_t>(got);
    // An entry inflating past the size its headers state is a bomb telling lies: stop there,
    // not at the caps.
    const bool past_stated = (stat.valid & ZIP_STAT_SIZE) && entry_bytes > stat.size;
    // Runs before `consume`, so the chunk that crosses a limit is never handed on. With a stated
    // size of 100,000, chunks of 65,536 and 34,464 bytes pass, and one more byte is refused.
    if (past_stated || entry_bytes > kMaxInflatedEntryBytes ||
        inflated_ > kMaxInflatedArchiveBytes) {
      return ZipRead::TooLarge;
    }
    if (!consume(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
      return ZipRead::Done;
    }
  }
}

std::optional<std::string> ZipArchive::read_small(std::string_view name, std::size_t max_bytes) {
  std::string whole;
  bool too_big = false;
  const ZipRead result = read(name, [&](std::string_view chunk) {
    if (whole.size() + chunk.size() > max_bytes) {
      too_big = true;
      return false;
    }
    whole.append(chunk);
    return true;
  });
  // A consumer that stops early also yields Done, so `too_big` is what tells a cut-off part from a
  // whole one.
  if (result != ZipRead::Done || too_big) return std::nullopt;
  return whole;
}

// The pieces are views into the two arguments until they are joined. "../media/a.png" from
// "xl/worksheets/sheet1.xml" starts with xl and worksheets, drops worksheets at "..", and gives
// "xl/media/a.png".
std::string resolve_part_path(std::string_view from_part, std::string_view target) {
  std::vector<std::string_view> parts;
  if (!target.starts_with('/')) {
    const auto slash = from_part.rfind('/');
    std::string_view folder =
        slash == std::string_view::npos ? std::string_view{} : from_part.substr(0, slash);
    while (!folder.empty()) {
      const auto next = folder.find('/');
      parts.push_back(folder.substr(0, next));
      if (next == std::string_view::npos) break;
      folder.remove_prefix(next + 1);
    }
  }
  while (!target.empty()) {
    const auto next = target.find('/');
    const std::string_view piece = target.substr(0, next);
    if (piece == "..") {
      // A ".." at the root is ignored, so the path cannot climb above the archive.
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    if (next == std::string_view::npos) break;
    target.remove_prefix(next + 1);
  }
  std::string path;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) path.push_back('/');
    path.append(parts[i]);
  }
  return path;
}

}  // namespace rv::sheets
