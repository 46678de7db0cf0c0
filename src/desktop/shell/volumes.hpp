#pragma once
// Removable drives on Linux: the desktop automounts them (udisks) as folders of
// /media/<user> or /run/media/<user>; the mount table says which of those are mounted now.
#include <memory>
#include <optional>
#include <string_view>

#include "app/backup/drives.hpp"

namespace rv::desktop {

// The volume of a mount point, when it is one of the user's automounted drives: a folder
// directly inside /media/<user> or /run/media/<user> whose name does not begin with ".".
std::optional<app::Volume> automounted_volume(std::string_view mount_path, std::string_view user);

// The mounted, writable automounted drives in mount-table order (a mount that resolves to "/"
// or is read-only is left out), and free space by statvfs. Safe from any thread.
std::shared_ptr<app::Drives> make_desktop_drives();

}  // namespace rv::desktop
