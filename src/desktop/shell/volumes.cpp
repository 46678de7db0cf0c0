/*
 * Lists the user's removable drives by walking the mount table and keeping the entries that
 * automounted_volume accepts and that can be written to. DesktopDrives offers that list and the
 * free space query through app::Drives; it holds no state, so each call reads the table afresh.
 */
#include "desktop/shell/volumes.hpp"

#include <gio/gunixmounts.h>
#include <glib.h>
#include <stdlib.h>
#include <sys/statvfs.h>

#include <string>
#include <vector>

#include "domain/unicode.hpp"

namespace rv::desktop {
namespace {

namespace fs = std::filesystem;

std::vector<app::Volume> list_mounted_volumes() {
  const char* user = g_get_user_name();
  std::vector<app::Volume> volumes;
  // Reads the system's mount table; unlike the volume monitor it needs no main loop.
  GList* mounts = g_unix_mounts_get(nullptr);
  for (GList* item = mounts; item != nullptr; item = item->next) {
    auto* mount = static_cast<GUnixMountEntry*>(item->data);
    const char* path = g_unix_mount_get_mount_path(mount);
    auto volume = path ? automounted_volume(path, user ? user : "") : std::nullopt;
    if (volume && !g_unix_mount_is_readonly(mount)) {
      // The mount entry can be writable while the file system is not, so both are asked. A failing
      // statvfs leaves read_only false and keeps the drive; a failing realpath drops it.
      char* resolved = ::realpath(path, nullptr);
      struct statvfs info {};
      const bool root = resolved != nullptr && std::string_view(resolved) == "/";
      const bool read_only = ::statvfs(path, &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
      if (resolved != nullptr && !root && !read_only) volumes.push_back(std::move(*volume));
      ::free(resolved);
    }
    g_unix_mount_free(mount);
  }
  g_list_free(mounts);
  return volumes;
}

class DesktopDrives final : public app::Drives {
 public:
  std::vector<app::Volume> mounted_volumes() override { return list_mounted_volumes(); }
  std::optional<std::uint64_t> free_space(const fs::path& path) override { return app::query_free_space(path); }
};

}  // namespace

// Compares text only, without touching the disk: "/run/media/asha/My Drive" splits into the parent
// "/run/media/asha" and the name "My Drive". A path ending in "/" has an empty name and is
// refused.
std::optional<app::Volume> automounted_volume(std::string_view mount_path, std::string_view user) {
  if (user.empty()) return std::nullopt;
  const fs::path path{std::string(mount_path)};
  const std::string parent = path.parent_path().native();
  const std::string name = path.filename().native();
  const bool user_folder = parent == "/media/" + std::string(user) || parent == "/run/media/" + std::string(user);
  if (!user_folder || name.empty() || name.starts_with('.')) return std::nullopt;
  return app::Volume{domain::utf8_lossy(name), domain::utf8_lossy(path.native())};
}

std::shared_ptr<app::Drives> make_desktop_drives() { return std::make_shared<DesktopDrives>(); }

}  // namespace rv::desktop
