#pragma once
// Opening links in the desktop's default application: GIO's default-application launch for
// the link's scheme, with the link as one argument of the application's own command line,
// never through a shell. The application is started and left running: nothing waits for it,
// and GIO's spawn leaves no child of ours behind to be reaped.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace rv::desktop {

// Error: GIO's text of why no application could be started.
std::expected<void, std::string> launch_default_app(const std::string& link);

// Makes launch_default_app the program's link launcher (the one seam the app layer opens
// links through).
void install_default_app_launcher();

// A file of our own (a staged installer) in the application the desktop opens it with.
std::expected<void, std::string> open_local_file(const std::filesystem::path& file);

// An https address (the support page) in the user's browser through launch_default_app.
// Refuses any other scheme.
std::expected<void, std::string> open_web_address(std::string_view address);

}  // namespace rv::desktop
