/*
 * Measures free space with statvfs and picks out the mounted volumes that carry a backup folder.
 * The local drives object reports no volumes and hands space questions to query_free_space. Paths
 * are compared by their text alone, without touching the disk.
 */
#include "app/backup/drives.hpp"

#include <sys/statvfs.h>

#include <iterator>
#include <system_error>

namespace rv::app {
namespace {

namespace fs = std::filesystem;

class LocalDrives final : public Drives {
 public:
  std::vector<Volume> mounted_volumes() override { return {}; }
  std::optional<std::uint64_t> free_space(const fs::path& path) override { return query_free_space(path); }
};

}  // namespace

std::optional<std::uint64_t> query_free_space(const fs::path& path) {
  // c_str() would end at the zero byte, and statvfs would then measure a different, shorter path.
  if (path.native().find('\0') != std::string::npos) return std::nullopt;
  fs::path existing = path;
  for (;;) {
    std::error_code ec;
    if (fs::exists(fs::status(existing, ec))) break;
    // The climb ends at the root, whose parent is itself, or at the first part of a relative path.
    if (!existing.has_relative_path() || !existing.has_parent_path() ||
        existing.parent_path() == existing) {
      return std::nullopt;
    }
    existing = existing.parent_path();
  }
  struct statvfs info {};
  if (::statvfs(existing.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

std::shared_ptr<Drives> make_local_drives() { return std::make_shared<LocalDrives>(); }

bool path_within(const fs::path& inner, const fs::path& outer) {
  auto in = inner.begin();
  for (auto out = outer.begin(); out != outer.end(); ++out, ++in) {
    // A trailing separator is an empty last component: "/media/x/" is "/media/x".
    if (out->empty() && std::next(out) == outer.end()) break;
    // Whole components are compared, so "/a/bc" is not inside "/a/b".
    if (in == inner.end() || *in != *out) return false;
  }
  return true;
}

std::vector<fs::path> find_pendrive_folders(const std::vector<Volume>& volumes,
                                            const fs::path& backup_folder) {
  std::vector<fs::path> folders;
  for (const Volume& volume : volumes) {
    fs::path candidate = fs::path(volume.path) / kPendriveFolderName;
    std::error_code ec;
    if (!fs::exists(fs::status(candidate, ec))) continue;
    // Each lying within the other means they are the same folder.
    if (path_within(candidate, backup_folder) && path_within(backup_folder, candidate)) continue;
    folders.push_back(std::move(candidate));
  }
  return folders;
}

}  // namespace rv::app
