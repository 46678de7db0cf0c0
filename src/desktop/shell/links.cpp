/*
 * Hands links, local files and web addresses to GIO, with launch_default_app as the one place that
 * starts an application and turns a GError into text.
 */
#include "desktop/shell/links.hpp"

#include <gio/gio.h>

#include "app/links/link_launcher.hpp"

namespace rv::desktop {

std::expected<void, std::string> launch_default_app(const std::string& link) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(link.c_str(), nullptr, &error)) return {};
  // The text is copied before g_clear_error frees the message it comes from.
  std::string why = error != nullptr ? error->message : "the link could not be opened";
  g_clear_error(&error);
  return std::unexpected(std::move(why));
}

void install_default_app_launcher() {
  app::install_link_launcher(launch_default_app);
}

std::expected<void, std::string> open_local_file(const std::filesystem::path& file) {
  GError* error = nullptr;
  // Needs an absolute path: GLib reports a relative one as an error, which is returned without a
  // launch.
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, &error);
  if (uri == nullptr) {
    std::string why = error != nullptr ? error->message : "the file has no address";
    g_clear_error(&error);
    return std::unexpected(std::move(why));
  }
  auto launched = launch_default_app(uri);
  g_free(uri);
  return launched;
}

std::expected<void, std::string> open_web_address(std::string_view address) {
  if (!address.starts_with("https://")) return std::unexpected(std::string{"not an https address"});
  return launch_default_app(std::string(address));
}

}  // namespace rv::desktop
