#include "desktop/frame/private_dirs.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace rv::desktop {

std::error_code make_private_dirs(const std::filesystem::path& dir) {
  if (dir.empty()) return {};
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return {};
  const auto parent = dir.parent_path();
  if (!parent.empty() && parent != dir) {
    if (auto failed = make_private_dirs(parent)) return failed;
  }
  if (::mkdir(dir.c_str(), 0700) != 0) {
    const int error = errno;
    if (error != EEXIST) return {error, std::generic_category()};
    // Made meanwhile by someone else, or a file standing where the folder goes.
    if (std::filesystem::is_directory(dir, ec)) return {};
    return std::make_error_code(std::errc::not_a_directory);
  }
  return {};
}

}  // namespace rv::desktop
