#pragma once
// The file-system facts that backups ask of the platform: the mounted removable volumes and
// the free space of a folder. The program's own implementation lists the desktop's
// automounted drives (desktop/shell/volumes); tests give their own volumes and free space.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rv::app {

// One writable mounted volume: its folder name and full path (bad UTF-8 bytes as U+FFFD).
struct Volume {
  std::string name;
  std::string path;
  bool operator==(const Volume&) const = default;
};

class Drives {
 public:
  virtual ~Drives() = default;
  // Never fails: nothing readable is an empty list.
  virtual std::vector<Volume> mounted_volumes() = 0;
  // The bytes free to the user in the folder's file system, or none when it cannot be told.
  virtual std::optional<std::uint64_t> free_space(const std::filesystem::path& path) = 0;
};

// statvfs of the path or, while it does not exist, of its nearest existing ancestor: the
// blocks available to unprivileged users times the fragment size. None when no ancestor is
// left, the path holds a zero byte, or the call fails.
std::optional<std::uint64_t> query_free_space(const std::filesystem::path& path);

// A computer without removable volumes, free space by query_free_space.
std::shared_ptr<Drives> make_local_drives();

// Whether `inner` is `outer` or lies inside it, compared component by component.
bool path_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

// For each volume in order, "<path>/Rivano-Backups" when something of that name is there
// (links followed) and it is not the backup folder itself.
std::vector<std::filesystem::path> find_pendrive_folders(const std::vector<Volume>& volumes,
                                                         const std::filesystem::path& backup_folder);

inline constexpr std::string_view kPendriveFolderName = "Rivano-Backups";

}  // namespace rv::app
