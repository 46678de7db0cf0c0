#pragma once
// Folders of the data folder sit in the user's home and hold the shop's records: every folder
// the program creates there is private to the user (mode 0700), whatever the umask.
#include <filesystem>
#include <system_error>

namespace rv::desktop {

// Creates the folder and its missing parents with mode 0700; an existing folder is fine.
std::error_code make_private_dirs(const std::filesystem::path& dir);

}  // namespace rv::desktop
