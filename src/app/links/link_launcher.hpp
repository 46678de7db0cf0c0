#pragma once
// The one seam through which the program hands a link to the system to open in its default
// application. The desktop installs the platform's launcher at start; tests install their
// own. A launcher starts the application and returns at once: it never waits for it.
#include <expected>
#include <functional>
#include <string>

namespace rv::app {

// Error: the system's text of why the application could not be started.
using LinkLauncher = std::function<std::expected<void, std::string>(const std::string& link)>;

// Replaces the installed launcher (an empty one uninstalls). Thread-safe.
void install_link_launcher(LinkLauncher launcher);

// Starts the installed launcher with the link; "no link opener is installed" without one.
std::expected<void, std::string> launch_link(const std::string& link);

}  // namespace rv::app
